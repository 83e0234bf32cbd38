#!/usr/bin/env python3
"""Checks GraphQL documents against a provider's published schema.

Usage: graphql_documents_check.py SCHEMA PROGRAM [ARGS...]

PROGRAM prints one JSON object that maps a name to each document. Every
document must parse and validate against SCHEMA. Exits 77 (skipped) when the
schema file is not there. Works with graphql-core 3
and with the older graphql-core 2 that Debian 12 ships.
"""

import json
import os
import re
import subprocess
import sys

import graphql


def _block_string_end(sdl, start):
    position = start
    while True:
        end = sdl.find('"""', position)
        if end < 0:
            raise ValueError("unterminated block string in schema")
        if sdl[end - 1] != "\\":
            return end
        position = end + 3


def downgrade_sdl(sdl):
    """Rewrites current SDL into the dialect graphql-core 2 reads.

    Descriptions go (that parser knows no block strings); a block string used
    as a value becomes a plain string; "&" between interfaces becomes a space;
    "= null" defaults go; and the root types are named when the schema does
    not name them. None of this changes which queries are valid.
    """
    out = []
    last = ""  # the last significant character written
    position, length = 0, len(sdl)
    while position < length:
        char = sdl[position]
        if char == "#":
            end = sdl.find("\n", position)
            position = length if end < 0 else end
            continue
        if sdl.startswith('"""', position):
            end = _block_string_end(sdl, position + 3)
            raw = sdl[position + 3 : end].replace('\\"""', '"""')
            position = end + 3
            if last and last in ":=[":
                out.append(json.dumps(raw))
                last = '"'
            continue
        if char == '"':
            end = position + 1
            while sdl[end] != '"':
                end += 2 if sdl[end] == "\\" else 1
            token = sdl[position : end + 1]
            position = end + 1
            if last and last in ":=[":
                out.append(token)
                last = '"'
            continue
        out.append(" " if char == "&" else char)
        if not char.isspace():
            last = char
        position += 1
    text = re.sub(r"=\s*null\b", "", "".join(out))
    if not re.search(r"^\s*schema\s*\{", text, re.M):
        roots = [
            f"{operation}: {name}"
            for operation, name in (
                ("query", "Query"),
                ("mutation", "Mutation"),
                ("subscription", "Subscription"),
            )
            if re.search(rf"^type {name}\b", text, re.M)
        ]
        text += "\nschema { " + " ".join(roots) + " }\n"
    return text


def load_schema(path):
    with open(path, encoding="utf-8") as source:
        sdl = source.read()
    if hasattr(graphql, "build_schema"):
        # Published schemas repeat a few field definitions, which the SDL
        # checks refuse although queries are unaffected.
        return graphql.build_schema(sdl, assume_valid_sdl=True)
    return graphql.build_ast_schema(graphql.parse(downgrade_sdl(sdl)))


def problems(schema, document):
    try:
        return [str(error) for error in graphql.validate(schema, graphql.parse(document))]
    except Exception as error:  # a syntax error
        return [str(error)]


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    if not os.path.isfile(argv[1]):
        print(f"no schema at {argv[1]}", file=sys.stderr)
        return 77
    schema = load_schema(argv[1])
    # A wrong field must be caught, or passing proves nothing.
    if not problems(schema, "query { __typename noSuchFieldAnywhere }"):
        print("the validator accepted a field the schema lacks", file=sys.stderr)
        return 1
    documents = json.loads(subprocess.run(argv[2:], check=True, capture_output=True).stdout)
    if not documents:
        print("no documents to check", file=sys.stderr)
        return 1
    failed = False
    for name, document in documents.items():
        found = problems(schema, document)
        for problem in found:
            print(f"{name}: {problem}", file=sys.stderr)
        print(f"{name}: {'invalid' if found else 'valid'}")
        failed = failed or bool(found)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
