// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace halvik::store {

// The access state of a kind folder, as the store's status numbers: missing 0 (not
// determined); a directory the user may read, write and search 3 (full); write and search
// but not read 4 (write only); read but not write 1 (restricted); anything else 2 (denied).
// Read from the folder's permission bits for the class the user falls in (owner, group or
// other), so that the answer is the same for root as for the user it runs for. No folder
// at all (an empty path: there is no store) is not determined.
int folderStatus(const std::string& folder);

// Makes the kind folder (mode 0700) with one first collection in it, for a user who has
// never had one. The collection sorts after every collection the user adds later (its order
// is "inf"), so that it takes the default from none of them. Gives false when it could not
// be made, and for anything but an absolute path.
bool createKindFolder(const std::string& folder, const std::string& firstCollection,
                      const std::string& firstTitle);

}  // namespace halvik::store
