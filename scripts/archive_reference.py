#!/usr/bin/env python3
"""Reference readings of the real archives in tests/data/archives.

    archive_reference.py [--check] [DATA]

DATA defaults to tests/data/archives beside this script. For every archive
there, the (address, display name) pairs that tools other than Pellacot
find in it are written to DATA/reference/NAME.tsv, one pair a line:

    address <TAB> name <TAB> the tools that found the pair, comma-separated

The addresses follow contacts_score.py: the address headers (From, To, Cc,
Bcc, Reply-To, Sender, Resent-*) read by Python's email package, kept when
valid, lower-cased, the name tidied (none when it only repeats the
address). An address that every tool gives without a name has an empty name.

The tools, per kind:
  .pst/.ost  readpst -D (libpst) writes every item, deleted ones too, as a
             message or a vCard; its messages are read by the email package,
             its vCards for FN and EMAIL. pffexport (libpff) writes each
             item's recipients, sender and contact addresses as text; both
             are read, and a pair either tool finds is in the reference.
  .msg       msgconvert (Email::Outlook::Message) writes the message as MIME,
             read by the email package; olefile reads the message's property
             streams (sender and recipients with their SMTP addresses, the
             transport headers through the email package). The reference is
             the olefile reading: msgconvert writes Exchange addresses and
             names with commas unquoted, which the email package cannot
             read; its findings are compared and the differences printed.
  .dbx       undbx --recover, each message read by the email package.
  .emlx      the message the byte count at the top of the file delimits,
             read by the email package.
Where a format holds addresses that no tool here reads (the members of a
distribution list, kept as one-off entry identifiers), the pairs that
another reader's published tests assert are added from SUPPLEMENTS, each
naming its source.

Where the tools disagree, the differences are printed. With --check nothing
is written: the exit status is 1 when a reference file would change.
"""
import argparse
import codecs
import email.parser
import email.policy
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from contacts_score import message_addresses, tidy, valid  # noqa: E402

# Pairs another reader's own tests assert and none of the tools above
# reads: java-libpst src/test/java/com/pff/DistListTest.java names the
# one-off members of the distribution list in dist-list.pst. passworded.pst
# holds the same list (pffexport shows it with the same name, size and
# times, without its members).
DIST_LIST_MEMBERS = [
    ('dist1@rjohnson.id.au', 'dist name 1', 'java-libpst DistListTest'),
    ('dist2@rjohnson.id.au', 'dist name 2', 'java-libpst DistListTest'),
]
SUPPLEMENTS = {
    'dist-list.pst': DIST_LIST_MEMBERS,
    'passworded.pst': DIST_LIST_MEMBERS,
}


class Reading:
    """Pairs found by each tool, in the order found."""

    def __init__(self):
        self.by_tool = {}

    def add(self, tool, address, name):
        address = address.strip().lower()
        if not valid(address):
            return
        self.by_tool.setdefault(tool, {}).setdefault(address, set())
        name = tidy(name or '', address)
        if name:
            self.by_tool[tool][address].add(name)

    def addresses(self, tool):
        return set(self.by_tool.get(tool, {}))

    def merged(self, tools, naming):
        """address -> (names, tools that found the address). The names are
        those the first tool in naming gives; an address that tool gives
        without a name takes the next one's."""
        out = {}
        for tool in tools:
            for address in self.by_tool.get(tool, {}):
                names, found = out.get(address, (set(), []))
                out[address] = (names, found + [tool])
        for tool in naming:
            for address, names in self.by_tool.get(tool, {}).items():
                if not out[address][0] and names:
                    out[address] = (set(names), out[address][1])
        return out


def read_message_bytes(raw, reading, tool):
    found, _date = message_addresses(raw)
    for address, name in found:
        reading.add(tool, address, name)


def vcard_pairs(text):
    """(address, name) of a vCard: its FN with each EMAIL."""
    unfolded = re.sub(r'\r?\n[ \t]', '', text)
    name, addresses = '', []
    for line in unfolded.splitlines():
        key, _, value = line.partition(':')
        key = key.split(';')[0].upper()
        value = value.replace('\\,', ',').replace('\\;', ';').replace('\\\\', '\\')
        if key == 'FN':
            name = value
        elif key == 'EMAIL':
            addresses.append(value)
    return [(a, name) for a in addresses]


def read_pst(path, reading, scratch):
    out = os.path.join(scratch, 'readpst')
    os.makedirs(out)
    subprocess.run(['readpst', '-D', '-M', '-b', '-q', '-o', out, path], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for file in sorted(glob.glob(os.path.join(out, '**', '*'), recursive=True)):
        if not os.path.isfile(file):
            continue
        raw = open(file, 'rb').read()
        if raw.lstrip().upper().startswith(b'BEGIN:VCARD'):
            for address, name in vcard_pairs(raw.decode('utf-8', 'replace')):
                reading.add('readpst', address, name)
        elif raw.lstrip().upper().startswith(b'BEGIN:VCALENDAR'):
            continue
        else:
            read_message_bytes(raw, reading, 'readpst')

    target = os.path.join(scratch, 'pffexport')
    subprocess.run(['pffexport', '-q', '-m', 'all', '-f', 'text', '-t', target, path], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for file in sorted(glob.glob(glob.escape(target) + '*/**/*.txt', recursive=True)):
        # Attachments hold messages of their own; the reference, like the
        # email package reading readpst's output, takes the items only.
        if os.sep + 'Attachments' + os.sep in file:
            continue
        text = open(file, encoding='utf-8', errors='replace').read()
        base = os.path.basename(file)
        if base == 'Recipients.txt':
            for block in text.split('\n\n'):
                fields = pff_fields(block)
                address = fields.get('Email address', '')
                if fields.get('Address type', 'SMTP').upper() == 'SMTP':
                    reading.add('pffexport', address, fields.get('Display name', ''))
        elif base == 'InternetHeaders.txt':
            read_message_bytes(text.encode('utf-8', 'surrogateescape'), reading, 'pffexport')
        elif base in ('OutlookHeaders.txt', 'Message.txt', 'Contact.txt'):
            fields = pff_fields(text)
            sender = fields.get('Sender email address', '')
            if '@' in sender:
                reading.add('pffexport', sender, fields.get('Sender name', ''))
            for key in ('Email address 1', 'Email address 2', 'Email address 3'):
                if key in fields:
                    reading.add('pffexport', fields[key], fields.get('Display name', ''))


def pff_fields(text):
    fields = {}
    for line in text.splitlines():
        key, sep, value = line.partition(':')
        if sep and key.strip() and key.strip() not in fields:
            fields[key.strip()] = value.strip().strip("'") if key.strip() == 'Display name' else value.strip()
    return fields


def read_msg(path, reading, scratch):
    out = os.path.join(scratch, 'message.eml')
    subprocess.run(['msgconvert', '--outfile', out, path], check=True, cwd=scratch,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    read_message_bytes(open(out, 'rb').read(), reading, 'msgconvert')
    read_msg_properties(path, reading)


def read_msg_properties(path, reading):
    try:
        import olefile  # Debian python3-olefile
    except ImportError:
        sys.exit('olefile is missing: apt-get install python3-olefile (and run Debian\'s python3)')

    ole = olefile.OleFileIO(path)

    # 8-bit strings are in the message's code page: PR_MESSAGE_CODEPAGE, else
    # PR_INTERNET_CPID, from the fixed-size properties (32 bytes of header,
    # then 16 bytes a property: tag, flags, value).
    codec = 'cp1252'
    fixed = ole.openstream('__properties_version1.0').read() if ole.exists('__properties_version1.0') else b''
    pages = {}
    for at in range(32, len(fixed) - 15, 16):
        tag = int.from_bytes(fixed[at:at + 4], 'little')
        pages[tag] = int.from_bytes(fixed[at + 8:at + 12], 'little')
    for tag in (0x3FFD0003, 0x3FDE0003):
        if tag in pages:
            named = {65001: 'utf-8', 20127: 'ascii', 28591: 'latin-1', 1200: 'utf-16-le'}
            try:
                codec = codecs.lookup(named.get(pages[tag], 'cp%d' % pages[tag])).name
                break
            except LookupError:
                codec = 'cp1252'

    def string(storage, prop):
        for kind, codec_ in (('001F', 'utf-16-le'), ('001E', codec)):
            name = storage + ['__substg1.0_%04X%s' % (prop, kind)]
            if ole.exists('/'.join(name)):
                return ole.openstream(name).read().decode(codec_, 'replace').rstrip('\0')
        return ''

    def address(storage, smtp, email, kind):
        """The SMTP address of an addressee, or '' for an Exchange one
        without it."""
        found = string(storage, smtp)
        if found:
            return found
        if string(storage, kind).upper() in ('SMTP', ''):
            return string(storage, email)
        return ''

    headers = string([], 0x007D)
    if headers:
        read_message_bytes(headers.encode('utf-8'), reading, 'olefile')
    reading.add('olefile', address([], 0x5D02, 0x0065, 0x0064), string([], 0x0042))
    reading.add('olefile', address([], 0x5D01, 0x0C1F, 0x0C1E), string([], 0x0C1A))
    for entry in ole.listdir(streams=False, storages=True):
        if len(entry) == 1 and entry[0].startswith('__recip_version1.0_'):
            storage = [entry[0]]
            reading.add('olefile', address(storage, 0x39FE, 0x3003, 0x3002), string(storage, 0x3001))


def read_dbx(path, reading, scratch):
    out = os.path.join(scratch, 'undbx')
    subprocess.run(['undbx', '--recover', path, out], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for file in sorted(glob.glob(os.path.join(out, '**', '*.eml'), recursive=True)):
        read_message_bytes(open(file, 'rb').read(), reading, 'undbx')


def read_emlx(path, reading, _scratch):
    raw = open(path, 'rb').read()
    first, _, rest = raw.partition(b'\n')
    read_message_bytes(rest[:int(first.strip())], reading, 'emlx')


# Per kind: the reader, the tools whose findings make the reference (the
# first is compared with each other), and the order in which their names
# are taken. readpst names a contact by its "file under" text ("1, contact
# name"), pffexport by its display name ("contact name 1"), which is the
# name Outlook shows; for messages both read the same transport headers.
READERS = {
    '.pst': (read_pst, ['readpst', 'pffexport'], ['pffexport', 'readpst']),
    '.ost': (read_pst, ['readpst', 'pffexport'], ['pffexport', 'readpst']),
    '.msg': (read_msg, ['olefile', 'msgconvert'], ['olefile']),
    '.dbx': (read_dbx, ['undbx'], ['undbx']),
    '.emlx': (read_emlx, ['emlx'], ['emlx']),
}


def reference_text(name, merged):
    lines = ['# Reference reading of %s: address, name, tools (scripts/archive_reference.py)' % name]
    for address in sorted(merged):
        names, tools = merged[address]
        for display in sorted(names) or ['']:
            lines.append('%s\t%s\t%s' % (address, display, ','.join(tools)))
    return '\n'.join(lines) + '\n'


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('data', nargs='?', default=os.path.join(here, '..', 'tests', 'data', 'archives'))
    ap.add_argument('--check', action='store_true', help='write nothing; fail when a file would change')
    a = ap.parse_args()

    for tool in ('readpst', 'pffexport', 'msgconvert', 'undbx'):
        if shutil.which(tool) is None:
            sys.exit('%s is missing: apt-get install pst-utils pff-tools libemail-outlook-message-perl '
                     'undbx python3-olefile' % tool)
    outdir = os.path.join(a.data, 'reference')
    os.makedirs(outdir, exist_ok=True)
    changed = False
    files = sorted(glob.glob(os.path.join(a.data, '*.*')) + glob.glob(os.path.join(a.data, 'emlx', '*.emlx')))
    for path in files:
        name = os.path.relpath(path, a.data)
        ext = '.emlx' if name.endswith('.emlx') else os.path.splitext(name)[1].lower()
        if ext not in READERS:
            continue
        read, tools, naming = READERS[ext]
        reading = Reading()
        with tempfile.TemporaryDirectory() as scratch:
            read(path, reading, scratch)
        for address, display, source in SUPPLEMENTS.get(name, []):
            reading.add(source, address, display)
            if source not in tools:
                tools = tools + [source]
                naming = naming + [source]
        merged = reading.merged(tools, naming)
        if len(tools) > 1:
            first = reading.addresses(tools[0])
            for other in tools[1:]:
                theirs = reading.addresses(other)
                for address in sorted(theirs - first):
                    print('%s: %s finds %s, %s does not' % (name, other, address, tools[0]))
                for address in sorted(first - theirs):
                    print('%s: %s finds %s, %s does not' % (name, tools[0], address, other))
                for address in sorted(first & theirs):
                    a_names = reading.by_tool[tools[0]][address]
                    b_names = reading.by_tool[other][address]
                    if a_names != b_names:
                        print('%s: %s names %s %s, %s names it %s' % (
                            name, tools[0], address, sorted(a_names) or '(no name)', other,
                            sorted(b_names) or '(no name)'))
        text = reference_text(name, merged)
        target = os.path.join(outdir, name.replace('/', '_') + '.tsv')
        old = open(target, encoding='utf-8').read() if os.path.exists(target) else None
        if old != text:
            changed = True
            if a.check:
                print('%s: reference would change' % name)
            else:
                with open(target, 'w', encoding='utf-8') as f:
                    f.write(text)
        print('%s: %d addresses, %d named' % (name, len(merged), sum(1 for v in merged.values() if v[0])))
    return 1 if a.check and changed else 0


if __name__ == '__main__':
    sys.exit(main())
