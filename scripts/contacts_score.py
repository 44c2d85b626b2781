#!/usr/bin/env python3
"""Scores contacts mode against Python's email package.

    contacts_score.py MBOX OURS.jsonl [--show N] [--reference-out FILE]

The reference reads every message of MBOX with the email package: the
addresses of the address headers (From, To, Cc, Bcc, Reply-To, Sender,
Resent-From, Resent-To, Resent-Cc, every occurrence of each), kept when
valid (a dot-atom local part; a domain of two or more labels of letters,
digits and hyphens), lower-cased; per address the number of messages and
the name it goes by: a name given in the address's own From over the names
others give it; among those the display name seen most often, a tie going to
the name of the latest message (by Date; messages without a readable one
count as earliest; among equals the later occurrence). Names are tidied of
what mail programs add: Outlook's wrapping quotes ('Bryan Feir'), a name
that is only an address, and the From name of list mail rewritten as
"Bob via List".

Header values written in 8 bits without a declared charset are taken as
UTF-8 when they are valid UTF-8, else in the charset the message declares
(its Content-Type's, else its first encoded word's), else as Windows-1252,
before the email package parses them, as a mail reader would show them.

OURS.jsonl holds one JSON object per line with "address" and "name" (the
output of pellacot_contacts, or pellacot-cli --contacts --format json).
Prints recall (reference addresses we found), precision (our addresses that
the reference has), and right names (named reference addresses for which we
give the same name); with --show N, up to N examples of each kind of miss.
"""
import argparse
import email.errors
import email.headerregistry
import email.parser
import email.policy
import email.utils
import json
import mailbox
import re
import sys

FIELDS = ('from', 'to', 'cc', 'bcc', 'reply-to', 'sender', 'resent-from', 'resent-to', 'resent-cc')
ATEXT = r"[A-Za-z0-9!#$%&'*+\-/=?^_`{|}~]+"
VALID = re.compile(r'(?:%s)(?:\.%s)*@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)+' % (ATEXT, ATEXT), re.ASCII)
REGISTRY = email.headerregistry.HeaderRegistry()


def valid(address):
    return VALID.fullmatch(address) is not None


def undeclared8bit(value, charset=None):
    """A header value from the compat32 parser, its 8-bit bytes decoded."""
    raw = value.encode('ascii', 'surrogateescape')
    try:
        return raw.decode('utf-8')
    except UnicodeDecodeError:
        pass
    if charset:
        try:
            return raw.decode(charset)
        except (UnicodeDecodeError, LookupError):
            pass
    return raw.decode('cp1252', 'replace')


CHARSET = re.compile(r';\s*charset\s*=\s*"?([A-Za-z0-9._:-]{1,40})', re.I)
ENCODED = re.compile(r'=\?([A-Za-z0-9._:-]{1,40})(?:\*[^?]*)?\?[BbQq]\?')
LISTFIELDS = ('list-id', 'list-unsubscribe', 'list-post')


def declared(raw_items):
    """The charset a message declares for its text, or None."""
    for name, value in raw_items:
        if name.lower() == 'content-type':
            m = CHARSET.search(value)
            if m and m.group(1).lower() not in ('us-ascii', 'ascii'):
                return m.group(1)
    for name, value in raw_items:
        m = ENCODED.search(value)
        if m and m.group(1).lower() not in ('us-ascii', 'ascii'):
            return m.group(1)
    return None


def tidy(name, address):
    name = ' '.join((name or '').split())
    while True:
        name = name.strip()
        if len(name) >= 2 and (name[0], name[-1]) in (('"', '"'), ("'", "'"), ('<', '>')):
            name = name[1:-1]
            continue
        break
    if name.lower() == address.lower() or (' ' not in name and valid(name)):
        return ''
    return name


def message_addresses(raw):
    """[(address, name, own)] of one message, in order, and its date (or None)."""
    header = email.parser.BytesHeaderParser(policy=email.policy.compat32).parsebytes(raw)
    found = []
    raw_items = list(header.raw_items())
    charset = declared(raw_items)
    listmail = any(n.lower() in LISTFIELDS or (n.lower() == 'precedence' and v.strip().lower().startswith('list'))
                   for n, v in raw_items)
    for field, value in raw_items:
        field = field.lower()
        if field in FIELDS:
            text = undeclared8bit(value, charset)
            text = ''.join(text.split('\r\n')).replace('\n', '')
            try:
                parsed = REGISTRY(field, text)
                addresses = parsed.addresses
            except Exception:  # the email package gives up on this value
                continue
            for a in addresses:
                try:
                    addr = a.addr_spec
                except Exception:
                    continue
                if not valid(addr):
                    continue
                name = tidy(a.display_name, addr)
                if field == 'from' and listmail and ' via ' in name.lower():
                    name = ''  # the poster's name, not the list's
                found.append((addr.lower(), name, field == 'from'))
    date = None
    dates = [v for n, v in raw_items if n.lower() == 'date']
    if dates:
        try:
            date = int(email.utils.parsedate_to_datetime(undeclared8bit(dates[0])).timestamp())
        except Exception:
            date = None
    return found, date


def reference(mbox_path):
    people = {}  # address -> [messages, {(name, own): [count, date, order]}]
    order = 0
    box = mailbox.mbox(mbox_path, create=False)
    for key in box.iterkeys():
        found, date = message_addresses(box.get_bytes(key))
        seen = set()
        for address, name, own in found:
            order += 1
            person = people.setdefault(address, [0, {}])
            if address not in seen:
                seen.add(address)
                person[0] += 1
            if name:
                vote = person[1].setdefault((name, own), [0, -2**63, 0])
                vote[0] += 1
                if (date if date is not None else -2**63, order) > (vote[1], vote[2]):
                    vote[1], vote[2] = (date if date is not None else -2**63), order
    result = {}
    for address, (messages, names) in people.items():
        best = ''
        if names:
            best = max(names.items(), key=lambda kv: (kv[0][1], kv[1][0], kv[1][1], kv[1][2]))[0][0]
        result[address] = (messages, best)
    return result


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('mbox')
    ap.add_argument('ours')
    ap.add_argument('--show', type=int, default=0, help='examples of each kind of miss')
    ap.add_argument('--reference-out', help='write the reference as JSON lines here')
    a = ap.parse_args()

    ref = reference(a.mbox)
    if a.reference_out:
        with open(a.reference_out, 'w', encoding='utf-8') as f:
            for address, (messages, name) in ref.items():
                f.write(json.dumps({'address': address, 'name': name, 'messages': messages},
                                   ensure_ascii=False) + '\n')
    ours = {}
    with open(a.ours, encoding='utf-8') as f:
        for line in f:
            if line.strip():
                o = json.loads(line)
                ours[o['address']] = o

    found = [x for x in ref if x in ours]
    extra = [x for x in ours if x not in ref]
    missed = [x for x in ref if x not in ours]
    named = [x for x in found if ref[x][1]]
    rightname = [x for x in named if ours[x]['name'] == ref[x][1]]
    wrongname = [x for x in named if ours[x]['name'] != ref[x][1]]
    unnamed_given = [x for x in found if not ref[x][1] and ours[x]['name']]
    samecount = [x for x in found if ours[x].get('messages') == ref[x][0]]

    recall = len(found) / len(ref) if ref else 1.0
    precision = (len(ours) - len(extra)) / len(ours) if ours else 1.0
    names = len(rightname) / len(named) if named else 1.0
    print(f'reference  {len(ref)} addresses ({len(named)} named) from {a.mbox}')
    print(f'ours       {len(ours)} addresses from {a.ours}')
    print(f'recall     {100 * recall:6.2f} %  ({len(found)} of {len(ref)}; goal >= 99.5 %)')
    print(f'precision  {100 * precision:6.2f} %  ({len(ours) - len(extra)} of {len(ours)}; goal >= 99.5 %)')
    print(f'names      {100 * names:6.2f} %  right ({len(rightname)} of {len(named)} named; goal >= 97 %)')
    print(f'           {len(unnamed_given)} addresses the reference leaves unnamed get a name from us')
    print(f'messages   {100 * len(samecount) / max(1, len(found)):6.2f} %  of found addresses with the same count')
    if a.show:
        for title, items in (('missed', missed), ('extra', extra)):
            print(f'\n{title} ({len(items)}):')
            for x in items[:a.show]:
                print('  ', x)
        print(f'\nwrong names ({len(wrongname)}):')
        for x in wrongname[:a.show]:
            print(f'   {x}: ours {ours[x]["name"]!r}, reference {ref[x][1]!r}')
        print(f'\nnamed by us only ({len(unnamed_given)}):')
        for x in unnamed_given[:a.show]:
            print(f'   {x}: ours {ours[x]["name"]!r}')
    ok = recall >= 0.995 and precision >= 0.995 and names >= 0.97
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
