#!/usr/bin/python3
"""Checks the JSON the probe printed in the probe tests against its schema.

Usage: check_json_schema.py SCHEMA SAMPLES_DIR NAME...
Each NAME must be a file in SAMPLES_DIR: a .json file holds one document, a
.jsonl file one document per line. Every document must validate.
"""
import json
import os
import sys

import jsonschema


def documents(path):
    with open(path, "rb") as sample:
        text = sample.read().decode("ascii")
    if "\r" in text:
        yield "line ends", None
    if path.endswith(".jsonl"):
        for number, line in enumerate(text.split("\n")[:-1], 1):
            yield "line %d" % number, line
    else:
        yield "document", text


def shape(document):
    """The definition a document should match, so that a failure names the field."""
    if "error" in document:
        return "error"
    event = document.get("event")
    if event is None:
        return "report"
    return {"start": "eventStart", "end": "eventEnd", "gap": "eventGap",
            "moreThanKept": "eventMoreThanKept",
            "recording": "recording"}.get(event, "eventChange")


def main():
    schema_path, samples, names = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(schema_path) as schema_file:
        schema = json.load(schema_file)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    by_shape = {}
    for name in schema["oneOf"]:
        which = name["$ref"].split("/")[-1]
        part = {key: value for key, value in schema.items() if key != "oneOf"}
        part["$ref"] = name["$ref"]
        by_shape[which] = jsonschema.Draft202012Validator(part)
    failures = 0
    for name in names:
        path = os.path.join(samples, name)
        if not os.path.exists(path):
            print("%s: missing (the test that writes it did not run)" % name)
            failures += 1
            continue
        for where, text in documents(path):
            if text is None:
                print("%s: CRLF line ends" % name)
                failures += 1
                continue
            document = json.loads(text)
            error = jsonschema.exceptions.best_match(by_shape[shape(document)].iter_errors(document))
            if error is None:
                error = jsonschema.exceptions.best_match(validator.iter_errors(document))
            if error is not None:
                print("%s %s: at %s: %s" % (name, where, "/".join(map(str, error.absolute_path)),
                                            error.message[:300]))
                failures += 1
    print("%d samples checked, %d failing" % (len(names), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
