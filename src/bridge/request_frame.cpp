// SPDX-License-Identifier: MIT
#include "bridge/request_frame.h"

#include "bridge/failure.h"
#include "bridge/messages.h"
#include "bridge/operations.h"

namespace halvik::bridge {
namespace {

// Only the number 1 counts: 1, 1.0 and 1e0 alike, but never true, "1" or null.
bool isVersion1(const Json& v) {
  if (v.is_number_unsigned()) return v.get<Json::number_unsigned_t>() == 1;
  if (v.is_number_integer()) return v.get<Json::number_integer_t>() == 1;
  if (v.is_number_float()) return v.get<Json::number_float_t>() == 1.0;
  return false;
}

Json checkedRequest(const RequestLine& line) {
  if (line.status != RequestLine::Status::line) fail(messages::badRequest, messages::oneRequest);
  // The JSON reader takes a NUL byte for the end of its input; no JSON text may hold one
  // raw, so a line with one is refused before it could be read as a shorter line.
  if (line.text.find('\0') != std::string::npos) fail(messages::badRequest, messages::notJsonObject);
  Json request = Json::parse(line.text.begin(), line.text.end(), nullptr, false, false);
  if (request.is_discarded() || !request.is_object()) {
    fail(messages::badRequest, messages::notJsonObject);
  }
  const auto v = request.find("v");
  if (v == request.end() || !isVersion1(*v)) fail(messages::badRequest, messages::notVersion1);
  const auto op = request.find("op");
  if (op == request.end() || !op->is_string()) fail(messages::badRequest, messages::notVersion1);
  return request;
}

}  // namespace

WrittenAnswer answerRequest(const RequestLine& line, BridgeContext& context) {
  try {
    const Json request = checkedRequest(line);
    const Operation* operation = findOperation(request["op"].get_ref<const std::string&>());
    if (operation == nullptr) fail(messages::badRequest, messages::notOperation);
    return ok((*operation)(request, context));
  } catch (const Failure& failure) {
    return failAnswer(failure.code(), failure.message());
  }
}

}  // namespace halvik::bridge
