#!/usr/bin/env python3
"""Checks the GitLab client's GraphQL documents against GitLab's schema.

usage: validate_gitlab_queries.py SCHEMA DUMP_PROGRAM

DUMP_PROGRAM prints a JSON object mapping each document's name to its text.
Exits 0 when every document is valid, 1 when one is not, and 77 (skipped)
when the schema file is missing.
"""

import json
import os
import re
import subprocess
import sys

import graphql

SKIPPED = 77


def build_schema(sdl):
    if hasattr(graphql, "build_schema"):
        return graphql.build_schema(sdl)
    # graphql-core 2 (Debian's python3-graphql-core) reads only the older SDL:
    # no descriptions, no "&" between interfaces, no null defaults, and an
    # explicit schema definition.
    sdl = re.sub(r'"""[\s\S]*?"""', "", sdl)
    sdl = re.sub(r'(?m)^\s*"(?:[^"\\\n]|\\.)*"\s*$', "", sdl)
    sdl = re.sub(r"=\s*null\b", "", sdl)
    sdl = re.sub(
        r"(?m)^(\s*(?:type|interface)\s+\w+\s+implements\s+)([^{]*)",
        lambda match: match.group(1) + match.group(2).replace("&", " "),
        sdl,
    )
    if not re.search(r"(?m)^schema\s*\{", sdl):
        roots = [
            f"{operation}: {name}"
            for operation, name in (
                ("query", "Query"),
                ("mutation", "Mutation"),
                ("subscription", "Subscription"),
            )
            if re.search(rf"(?m)^type\s+{name}\b", sdl)
        ]
        sdl += "\nschema { " + " ".join(roots) + " }\n"
    return graphql.build_ast_schema(graphql.parse(sdl))


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    schema_path, dump_program = argv[1], argv[2]
    if not os.path.exists(schema_path):
        print(f"schema not found: {schema_path}")
        return SKIPPED
    with open(schema_path, encoding="utf-8") as schema_file:
        schema = build_schema(schema_file.read())

    output = subprocess.run([dump_program], check=True, capture_output=True, text=True).stdout
    documents = json.loads(output)
    if not documents:
        print("no documents to check")
        return 1

    failed = False
    for name, text in documents.items():
        try:
            errors = graphql.validate(schema, graphql.parse(text))
        except graphql.GraphQLError as error:
            errors = [error]
        for error in errors:
            print(f"{name}: {error}")
        failed = failed or bool(errors)
        if not errors:
            print(f"{name}: valid")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
