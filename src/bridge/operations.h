// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "bridge/answer.h"
#include "bridge/bridge_context.h"

namespace halvik::bridge {

// An operation reads its own fields from the request and gives the keys of its success
// answer, or throws Failure.
using Operation = Json (*)(const Json& request, BridgeContext& context);

// The operation that "op" names, compared exactly and in the protocol's fixed order; null
// when it names none.
const Operation* findOperation(const std::string& name);

Json statusOperation(const Json& request, BridgeContext& context);
Json requestOperation(const Json& request, BridgeContext& context);
Json listsOperation(const Json& request, BridgeContext& context);
Json eventsOperation(const Json& request, BridgeContext& context);
Json remindersOperation(const Json& request, BridgeContext& context);
Json completeOperation(const Json& request, BridgeContext& context);
Json addOperation(const Json& request, BridgeContext& context);
Json updateOperation(const Json& request, BridgeContext& context);

}  // namespace halvik::bridge
