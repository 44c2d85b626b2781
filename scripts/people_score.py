#!/usr/bin/env python3
"""Scores a list of people against the labels of personal_archive.py.

    people_score.py LABELS.json LIST [--format json|csv|lines] [--show N]

LIST is what a tool gave: JSON lines with "address" and "name" (pellacot-cli
-F json), CSV rows of name and address (mu cfind --format=csv), or lines of
"Name <address>" or a bare address (notmuch address). Prints:
  recall     kept addresses found / all kept addresses
  precision  kept addresses found / addresses given that are not neutral
  names      kept addresses found under their expected name / kept found
  owner      whether any of the owner's addresses was given (it must not be)
"""
import argparse
import csv
import email.utils
import json
import sys


def read(path, fmt):
    people = {}
    with open(path, encoding="utf-8", errors="replace") as f:
        if fmt == "json":
            for line in f:
                if line.strip():
                    o = json.loads(line)
                    people.setdefault(o["address"].lower(), o.get("name") or "")
        elif fmt == "csv":
            for row in csv.reader(f):
                if len(row) >= 2 and "@" in row[1]:
                    people.setdefault(row[1].strip().lower(), row[0].strip())
        else:
            for line in f:
                name, address = email.utils.parseaddr(line.strip())
                if "@" in address:
                    people.setdefault(address.lower(), name)
    return people


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("labels")
    parser.add_argument("list")
    parser.add_argument("--format", choices=["json", "csv", "lines"], default="json")
    parser.add_argument("--show", type=int, default=0)
    parser.add_argument("--title", default=None)
    args = parser.parse_args()
    labels = json.load(open(args.labels, encoding="utf-8"))
    truth = labels["addresses"]
    given = read(args.list, args.format)
    keep = {a for a, v in truth.items() if v["label"] == "keep"}
    neutral = {a for a, v in truth.items() if v["label"] == "neutral"}
    found = keep & set(given)
    counted = set(given) - neutral
    right = {a for a in found if given[a] == (truth[a]["name"] or "")}
    owner = [a for a in labels["owner"] if a in given]
    recall = len(found) / len(keep) if keep else 1.0
    precision = len(found) / len(counted) if counted else 1.0
    names = len(right) / len(found) if found else 1.0
    print("%-28s recall %6.2f %%  precision %6.2f %%  names %6.2f %%  given %4d  owner listed: %s" % (
        args.title or args.list, 100 * recall, 100 * precision, 100 * names, len(given), "yes" if owner else "no"))
    if args.show:
        missed = sorted(keep - found)[:args.show]
        extra = sorted(counted - keep)[:args.show]
        wrong = sorted(found - right)[:args.show]
        for a in missed:
            print("  missed   %s (%s)" % (a, truth[a]["name"]))
        for a in extra:
            print("  extra    %s [%s] (%s)" % (a, truth.get(a, {}).get("label", "unknown"), given[a]))
        for a in wrong:
            print("  name     %s: %r, expected %r" % (a, given[a], truth[a]["name"]))


if __name__ == "__main__":
    main()
