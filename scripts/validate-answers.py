#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks every answer the bridge's tests produced against the published protocol schema.

Each line of the *.jsonl files in the folder holds {"request": ..., "answer": ...}. A success
answer must match its operation's answer schema, an error answer the error schema, and a
request that the bridge answered successfully must match its operation's request schema.
"""
import json
import pathlib
import sys

import jsonschema

OPERATIONS = ["status", "request", "lists", "events", "reminders", "complete", "add", "update"]


def main(schema_path, folder):
    schema = json.loads(pathlib.Path(schema_path).read_text())
    jsonschema.Draft202012Validator.check_schema(schema)

    def validator(name):
        return jsonschema.Draft202012Validator({"$ref": f"#/$defs/{name}", **{"$defs": schema["$defs"]}})

    answers = {op: validator(op + "Answer") for op in OPERATIONS}
    requests = {op: validator(op + "Request") for op in OPERATIONS}
    error = validator("errorAnswer")
    checked = failures = 0
    for log in sorted(pathlib.Path(folder).glob("*.jsonl")):
        for number, line in enumerate(log.read_text().splitlines(), 1):
            pair = json.loads(line)
            request, answer = pair["request"], pair["answer"]
            if answer.get("ok") is True:
                op = request["op"]
                problems = list(answers[op].iter_errors(answer)) + list(requests[op].iter_errors(request))
            else:
                problems = list(error.iter_errors(answer))
            checked += 1
            for problem in problems:
                failures += 1
                print(f"{log.name}:{number}: {problem.message}\n  request: {json.dumps(request)[:300]}")
    print(f"{checked - failures} passed, {failures} failed")
    return 1 if failures or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
