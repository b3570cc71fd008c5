// SPDX-License-Identifier: MIT
#pragma once

#include "bridge/answer.h"
#include "bridge/bridge_context.h"
#include "bridge/request_line.h"

namespace halvik::bridge {

// One whole run of the bridge on a line already read: the frame checks in their order, the
// dispatch, and the one answer. Every failure of an operation ends here as its error answer.
WrittenAnswer answerRequest(const RequestLine& line, BridgeContext& context);

}  // namespace halvik::bridge
