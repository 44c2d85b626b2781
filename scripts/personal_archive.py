#!/usr/bin/env python3
"""Builds a labelled personal mail archive to score people mode on.

    personal_archive.py OUTDIR [--seed N] [--people N]

The archive is what a person's mail program holds after years of use: an
Inbox and a Sent folder of one owner with two addresses (an old one and a
new one), written as mbox files (Inbox.mbox, Sent.mbox), as Outlook
Express folders (Inbox.dbx, "Sent Items.dbx", through make_dbx.py when it
is found) and as a Maildir with a .Sent subfolder (for tools that index
Maildirs). Who is in it:

  correspondents      people the owner writes to, with Zipf-like message
                      counts; some only in Sent; some addressed by their
                      first name or as "Last, First" by the owner; names in
                      other scripts, some written in 8 bits without any
                      declaration but the message's own charset
  co-recipients       people in the Cc of correspondents' mail; the owner
                      replies to all of some of those messages
  one-way senders     people who write to the owner, who never answers
  newsletters         bulk mail with List-Unsubscribe and a Reply-To
  notifications       no-reply and alert senders
  bounces             delivery reports from mailer daemons
  out-of-office       automatic replies, from correspondents and from
                      list members answering the owner's list post
  mailing lists       three lists with their posters, DMARC-rewritten
                      senders ("Bob via Hiking Club" <list@...>), one list
                      the owner posts to, an off-list reply the owner answers
  a firm's info@      that the owner asks for a quote, and that answers
  spam                strangers' mail that names the owner nowhere (Bcc)
  calendar invites    from correspondents, sent through a calendar service
                      (its notification address as the Sender)

Received mail carries a Return-Path as delivered mail does: the sender's
own for people, a bounce address for bulk mail and lists, a null one for
bounces and automatic replies. Some correspondents name themselves in more
than one way, or not at all; the owner's posts to a list come back through
the list into the Inbox.

labels.json gives the truth: the owner's addresses, and per address one of
  keep     the owner wrote to it (To, Cc or Bcc of a message from the owner):
           every one must be found, under its expected name
  neutral  a person who wrote to the owner directly and was never answered:
           may be listed or not
  drop     everyone else: robots, strangers seen only through lists or in
           other people's Cc, the owner
and for each kept address the name expected: the display name of the
person's own From when they ever wrote, else the name the owner used most
(a tie to the latest).
"""
import argparse
import email.charset
import email.header
import email.utils
import json
import mailbox
import os
import random
import shutil
import subprocess
import sys
import time

FIRST = ["Anna", "Bryan", "Carla", "David", "Elena", "Farid", "Grace", "Henrik", "Ines", "Jonas", "Kavya",
         "Liam", "Maya", "Nikolai", "Olivia", "Pedro", "Quinn", "Rosa", "Samir", "Tara", "Ugo", "Vera",
         "Wei", "Ximena", "Yusuf", "Zoe", "Aaron", "Bianca", "Cyril", "Dalia", "Emil", "Fiona", "Goran",
         "Hana", "Ivan", "Julia", "Kenji", "Lena", "Marco", "Nadia", "Oskar", "Petra", "Rahul", "Sofia",
         "Tomas", "Uma", "Viktor", "Wanda", "Yara", "Zeno"]
LAST = ["Feir", "Okafor", "Lindqvist", "Moreau", "Castillo", "Novak", "Tanaka", "Schmidt", "Rossi", "Haddad",
        "Kowalski", "O'Brien", "Nguyen", "Fischer", "Silva", "Jensen", "Petrov", "Dubois", "Kim", "Garcia",
        "Meyer", "Bauer", "Costa", "Ivanova", "Larsen", "Weber", "Horvat", "Sato", "Keller", "Yilmaz"]
# Names in other scripts, each with the charset its writer's mail program
# declares for the message text (and writes the name in, undeclared).
FOREIGN = [("Jörg Müller", "iso-8859-1"), ("Zoë Ångström", "iso-8859-1"), ("Иван Петров", "koi8-r"),
           ("Мария Смирнова", "windows-1251"), ("김민준", "euc-kr"), ("이서연", "euc-kr"),
           ("Çağla Öztürk", "iso-8859-9"), ("Şükrü Yıldız", "iso-8859-9"), ("山田太郎", "shift_jis"),
           ("François Lefèvre", "windows-1252")]
DOMAINS = ["mail.example", "post.example.org", "example.net", "inbox.example.com", "uni.example.edu",
           "firm.example.co.uk", "home.example"]

OWNER_NAME = "Dana Whitfield"
OWNER_OLD = "dana.w@oldisp.example"
OWNER_NEW = "dana@whitfield.example"
SWITCH = 1420070400  # 2015-01-01: the owner moved to the new address
START, END = 1262304000, 1672531200  # 2010 .. 2023


class Archive:
    def __init__(self, rng):
        self.rng = rng
        self.inbox, self.sent = [], []
        self.labels = {}  # address -> "keep" / "neutral" / "drop"
        self.ownnames = {}  # address -> names in the person's own From
        self.givennames = {}  # address -> [(date, name)] the owner used
        self.count = 0

    def ownerat(self, date):
        return OWNER_OLD if date < SWITCH else OWNER_NEW

    def msgid(self, domain):
        self.count += 1
        return "<%d.%d@%s>" % (self.count, self.rng.randrange(10**9), domain)

    def date(self):
        return self.rng.randrange(START, END)


def fmt(name, address, charset=None):
    """A header mailbox: an encoded word, raw 8 bits (charset given), or plain."""
    if not name:
        return "<%s>" % address
    if charset == "raw-utf-8":
        return '"%s" <%s>' % (name, address)
    if charset:
        return b'"' + name.encode(charset) + b'" <' + address.encode() + b">"
    if all(ord(c) < 128 for c in name):
        if any(c in name for c in ',.()\'"'):
            return '"%s" <%s>' % (name.replace('"', '\\"'), address)
        return "%s <%s>" % (name, address)
    return "%s <%s>" % (email.header.Header(name, "utf-8").encode(), address)


def message(headers, body="Hello,\r\n\r\nsee you soon.\r\n", charset="utf-8"):
    """A message's bytes: header lines (str or bytes values), then the body."""
    out = b""
    for key, value in headers:
        if isinstance(value, str):
            value = value.encode("utf-8")
        out += key.encode() + b": " + value + b"\r\n"
    if not any(k.lower() == "content-type" for k, _ in headers):
        out += b"MIME-Version: 1.0\r\nContent-Type: text/plain; charset=" + charset.encode() + b"\r\n"
    return out + b"\r\n" + body.encode(charset, "replace")


def listvalue(mailboxes):
    parts = []
    for m in mailboxes:
        parts.append(m if isinstance(m, bytes) else m.encode("utf-8"))
    return b", ".join(parts)


def build(rng, people, seed):
    a = Archive(rng)
    # The draws of the realism added later (return paths, spam, invites,
    # second names) come from a generator of their own, so that the rest of
    # an archive stays what it was for its seed.
    more = random.Random(seed * 7919 + 1)
    listposts = []

    def label(address, what):
        order = {"drop": 0, "neutral": 1, "keep": 2}
        if order[what] > order[a.labels.get(address, "drop")]:
            a.labels[address] = what
        else:
            a.labels.setdefault(address, what)

    def fromowner(date, to, cc=(), bcc=(), subject="Re: plans", extra=()):
        """A message the owner sent: everyone in it is someone the owner wrote to."""
        for name, address in list(to) + list(cc) + list(bcc):
            label(address, "keep")
            if name:
                a.givennames.setdefault(address, []).append((date, name))
        headers = [("From", fmt(OWNER_NAME, a.ownerat(date))),
                   ("To", listvalue(fmt(n, ad) for n, ad in to))]
        if cc:
            headers.append(("Cc", listvalue(fmt(n, ad) for n, ad in cc)))
        if bcc:
            headers.append(("Bcc", listvalue(fmt(n, ad) for n, ad in bcc)))
        headers += [("Subject", subject), ("Date", email.utils.formatdate(date)),
                    ("Message-ID", a.msgid("whitfield.example"))] + list(extra)
        a.sent.append((date, message(headers)))

    def toowner(date, sender, others=(), ownerfield="To", extra=(), body=None, charset="utf-8",
                rawname=False, subject="Hello", returnpath=None):
        """A message to the owner from sender = (name, address, charset-of-name or None)."""
        name, address, namecharset = sender
        if name and not any(k.lower() == "auto-submitted" for k, _ in extra):
            a.ownnames.setdefault(address, []).append((date, name))
        # Delivered mail: the envelope sender, null for automatic replies.
        if returnpath is None:
            auto = any(k.lower() == "auto-submitted" for k, _ in extra)
            returnpath = "" if auto else address
        extra = [("Return-Path", "<%s>" % returnpath)] + list(extra)
        owner = fmt(None if rng.random() < 0.3 else "Dana", a.ownerat(date))
        to = [owner] if ownerfield == "To" else []
        cc = [owner] if ownerfield == "Cc" else []
        to_other = [fmt(n, ad) for n, ad in others]
        headers = [("From", fmt(name, address, namecharset if rawname else None))]
        if ownerfield == "To":
            headers.append(("To", listvalue(to + to_other)))
        else:
            headers.append(("To", listvalue(to_other or ["<undisclosed-recipients:;>"])))
            headers.append(("Cc", listvalue(cc)))
        headers += [("Subject", subject), ("Date", email.utils.formatdate(date)),
                    ("Message-ID", a.msgid(address.split("@")[1]))] + list(extra)
        a.inbox.append((date, message(headers, body or "Hi Dana,\r\n\r\nhow are you?\r\n", charset)))

    # Correspondents, Zipf-like.
    used = set()

    def newperson(i, foreign=None):
        while True:
            first, last = rng.choice(FIRST), rng.choice(LAST)
            domain = rng.choice(DOMAINS)
            local = rng.choice(["%s.%s", "%s%s", "%s_%s", "%.1s%s"]) % (first.lower(), last.lower().replace("'", ""))
            address = "%s%s@%s" % (local, "" if i % 7 else str(i), domain)
            if address not in used:
                used.add(address)
                break
        if foreign:
            return {"first": foreign[0].split()[0], "last": foreign[0].split()[-1], "name": foreign[0],
                    "address": address, "charset": foreign[1]}
        style = rng.random()
        # How they name themselves in their own From.
        if style < 0.08:
            own = "'%s %s'" % (first, last)  # Outlook's wrapping quotes
            expected = "%s %s" % (first, last)
        elif style < 0.16:
            own = "%s, %s" % (last, first)  # stays as written
            expected = own
        else:
            own = "%s %s" % (first, last)
            expected = own
        return {"first": first, "last": last, "name": own, "expected": expected, "address": address,
                "charset": None}

    correspondents = []
    foreign = list(FOREIGN)
    for i in range(people):
        p = newperson(i, foreign.pop() if foreign and i % 9 == 4 else None)
        weight = max(1, int(60 / (i + 1) ** 0.85))
        p["weight"] = weight
        p["onlysent"] = rng.random() < 0.15
        correspondents.append(p)

    for p in correspondents:
        full = p.get("expected", p["name"])
        # What the owner calls them: the full name, the first name, or "Last, First".
        style = rng.random()
        given = full if style < 0.6 else (p["first"] if style < 0.85 else "%s, %s" % (p["last"], p["first"]))
        # Some name themselves in a second way now and then (their first name
        # only), some mail programs write no name at all.
        style2 = more.random()
        for k in range(p["weight"]):
            date = a.date()
            if not p["onlysent"]:
                sender = (p["name"], p["address"], p["charset"])
                if not p["charset"] and style2 < 0.12 and more.random() < 0.35:
                    sender = (p["first"], p["address"], None)
                elif not p["charset"] and 0.12 <= style2 < 0.18 and more.random() < 0.5:
                    sender = (None, p["address"], None)
                if p["charset"]:
                    toowner(date, sender, rawname=True, charset=p["charset"],
                            body="Hello Dana,\r\n\r\nthe photos are attached.\r\n")
                else:
                    toowner(date, sender)
            if k % 2 == 0 or p["onlysent"]:
                fromowner(date + 3600, [(given, p["address"])])


    # Out-of-office replies from correspondents: automated, but they stay.
    for p in rng.sample(correspondents[:40], 8):
        if p["onlysent"] or p["charset"]:
            continue
        toowner(a.date(), (p["name"], p["address"], None), subject="Automatic reply: Re: plans",
                extra=[("Auto-Submitted", "auto-replied"), ("X-Auto-Response-Suppress", "All")],
                body="I am out of the office until Monday.\r\n")

    # Co-recipients: in the Cc of correspondents' mail; some get a reply-all.
    corecipients = [newperson(1000 + i) for i in range(60)]
    for i, c in enumerate(corecipients):
        p = rng.choice(correspondents[:50])
        if p["onlysent"] or p["charset"]:
            p = correspondents[0]
        date = a.date()
        toowner(date, (p["name"], p["address"], None), others=[(c["name"], c["address"])])
        label(c["address"], "drop")
        if i % 4 == 0:  # reply to all: now the owner wrote to them too
            fromowner(date + 600, [(p.get("expected", p["name"]), p["address"])], cc=[(c["name"], c["address"])])

    # Bcc from the owner.
    for i in range(5):
        c = newperson(2000 + i)
        fromowner(a.date(), [(correspondents[1].get("expected", correspondents[1]["name"]),
                              correspondents[1]["address"])], bcc=[(c["name"], c["address"])])

    # One-way senders: they write, the owner never answers.
    for i in range(30):
        p = newperson(3000 + i)
        for _ in range(rng.randint(1, 3)):
            toowner(a.date(), (p["name"], p["address"], None), ownerfield="To" if i % 3 else "Cc")
        label(p["address"], "neutral")

    # Newsletters: bulk, with unsubscribe links and a reply address.
    for name, address, reply in [("Shop News", "news@shop.example", "support@shop.example"),
                                 ("The Weekly Digest", "newsletter@digest.example", "editor@digest.example"),
                                 ("Travel Deals", "deals@travel.example", "help@travel.example"),
                                 ("City Library", "events@library.example", "info@library.example"),
                                 ("Acme Cloud", "marketing@acmecloud.example", "sales@acmecloud.example")]:
        for _ in range(rng.randint(10, 40)):
            toowner(a.date(), (name, address, None), subject="This week's offers",
                    returnpath="bounce-%d@mail.%s" % (more.randrange(10**6), address.split("@")[1]),
                    extra=[("Reply-To", reply), ("Precedence", "bulk"),
                           ("List-Unsubscribe", "<mailto:unsub@%s>, <https://%s/u>" % (address.split("@")[1],
                                                                                      address.split("@")[1]))])
            label(address, "drop")
            label(reply, "drop")

    # Notifications and alerts.
    for name, address in [("GitForge", "noreply@gitforge.example"), ("Bank", "notifications@bank.example"),
                          ("Calendar", "calendar-notification@cal.example"),
                          ("Shipping", "do-not-reply@ship.example"), ("Alerts", "alerts@monitor.example"),
                          ("Forum", "donotreply@forum.example"), ("Social", "no-reply@social.example")]:
        for _ in range(rng.randint(5, 25)):
            toowner(a.date(), (name, address, None), subject="Notification",
                    returnpath=rng_choice_returnpath(more, address),
                    extra=[("Auto-Submitted", "auto-generated")] if rng.random() < 0.5 else [])
            label(address, "drop")

    # Bounces: delivery reports from mailer daemons.
    for _ in range(6):
        date = a.date()
        boundary = "b%d" % rng.randrange(10**6)
        headers = [("Return-Path", "<>"), ("From", "Mail Delivery System <MAILER-DAEMON@mx.oldisp.example>"),
                   ("To", a.ownerat(date)), ("Subject", "Undelivered Mail Returned to Sender"),
                   ("Date", email.utils.formatdate(date)), ("Message-ID", a.msgid("mx.oldisp.example")),
                   ("Auto-Submitted", "auto-replied"), ("MIME-Version", "1.0"),
                   ("Content-Type", 'multipart/report; report-type=delivery-status; boundary="%s"' % boundary)]
        lost = "lost%d@gone.example" % rng.randrange(1000)
        body = ("--%s\r\nContent-Type: text/plain\r\n\r\nThe mail to <%s> could not be delivered.\r\n"
                "--%s\r\nContent-Type: message/delivery-status\r\n\r\nFinal-Recipient: rfc822; %s\r\n"
                "Action: failed\r\nStatus: 5.1.1\r\n--%s--\r\n") % (boundary, lost, boundary, lost, boundary)
        a.inbox.append((date, message(headers, body)))
        label("mailer-daemon@mx.oldisp.example", "drop")
        label("postmaster@mx.oldisp.example", "drop")

    # Mailing lists, with posters, rewritten senders and the owner's posts.
    lists = [("Hiking Club", "hiking@lists.example", True), ("Linux Users", "lug@lists.example", False),
             ("Bird Watchers", "birds@groups.example", False)]
    for listname, listaddress, ownerposts in lists:
        domain = listaddress.split("@")[1]
        lid = "<%s.%s>" % (listaddress.split("@")[0], domain)
        posters = [newperson(4000 + i + 100 * len(listname)) for i in range(35)]
        for poster in posters:
            label(poster["address"], "drop")
        label(listaddress, "drop")
        label(listaddress.replace("@", "-bounces@"), "drop")
        label(listaddress.replace("@", "-owner@"), "drop")
        listheaders = [("List-Id", "%s %s" % (listname, lid)), ("List-Post", "<mailto:%s>" % listaddress),
                       ("List-Unsubscribe", "<mailto:%s>" % listaddress.replace("@", "-request@")),
                       ("Precedence", "list"), ("Sender", listaddress.replace("@", "-bounces@"))]
        for _ in range(150):
            poster = rng.choice(posters)
            date = a.date()
            if rng.random() < 0.25:  # DMARC: the list rewrites the sender
                sender = ("%s via %s" % (poster["name"], listname), listaddress, None)
                extra = listheaders + [("Reply-To", poster["address"]),
                                       ("X-Original-From", fmt(poster["name"], poster["address"]))]
            else:
                sender = (poster["name"], poster["address"], None)
                extra = listheaders
            headers = [("Return-Path", "<%s>" % listaddress.replace("@", "-bounces@")),
                       ("From", fmt(sender[0], sender[1])), ("To", fmt(listname, listaddress)),
                       ("Subject", "[%s] Weekend" % listname), ("Date", email.utils.formatdate(date)),
                       ("Message-ID", a.msgid(domain))] + extra
            a.inbox.append((date, message(headers)))
        if ownerposts:
            for _ in range(4):
                date = a.date()
                fromowner(date, [(listname, listaddress)], subject="Trip on Sunday")
                listposts.append((date, listname, listaddress, listheaders))
                # Members away answer the post automatically.
                away = rng.choice(posters)
                toowner(date + 120, (away["name"], away["address"], None), subject="Out of Office: Trip on Sunday",
                        extra=[("Auto-Submitted", "auto-replied")])
            # An off-list reply the owner answers: that poster is a correspondent now.
            poster = posters[0]
            date = a.date()
            toowner(date, (poster["name"], poster["address"], None), subject="Re: Trip on Sunday (off list)")
            fromowner(date + 900, [(poster["name"], poster["address"])], subject="Re: Trip on Sunday")

    # A firm's info@ the owner wrote to for a quote, and its answer.
    for _ in range(2):
        date = a.date()
        fromowner(date, [(None, "info@joinery.example")], subject="Quote for a bookshelf")
        toowner(date + 86400, ("Oak & Pine Joinery", "info@joinery.example", None), subject="Re: Quote for a bookshelf")

    # The owner's posts come back through the list.
    for date, listname, listaddress, listheaders in listposts:
        headers = [("Return-Path", "<%s>" % listaddress.replace("@", "-bounces@")),
                   ("From", fmt(OWNER_NAME, a.ownerat(date))), ("To", fmt(listname, listaddress)),
                   ("Subject", "[%s] Trip on Sunday" % listname), ("Date", email.utils.formatdate(date + 60)),
                   ("Message-ID", a.msgid(listaddress.split("@")[1]))] + listheaders
        a.inbox.append((date + 60, message(headers)))

    # Spam: strangers whose mail names the owner nowhere (Bcc).
    for i in range(40):
        p = newperson(5000 + i)
        label(p["address"], "drop")
        for _ in range(more.randint(1, 3)):
            date = a.date()
            to = "<undisclosed-recipients:;>" if more.random() < 0.5 else "info%d@bulk%d.example" % (i, i)
            headers = [("Return-Path", "<%s>" % p["address"]), ("From", fmt(p["name"], p["address"])),
                       ("To", to), ("Subject", "You have won"), ("Date", email.utils.formatdate(date)),
                       ("Message-ID", a.msgid(p["address"].split("@")[1]))]
            a.inbox.append((date, message(headers, "Claim your prize now.\r\n")))
            if "<" not in to:
                label(to, "drop")

    # Calendar invites from correspondents, through a calendar service.
    for p in more.sample([c for c in correspondents[:60] if not c["onlysent"] and not c["charset"]], 6):
        toowner(a.date(), (p["name"], p["address"], None), subject="Invitation: lunch",
                extra=[("Sender", "Calendar <calendar-notification@cal.example>")],
                returnpath="calendar-notification@cal.example")
        label("calendar-notification@cal.example", "drop")

    # The owner's own addresses are never contacts, even where the owner
    # writes to them (a note to self, old address to new).
    fromowner(SWITCH + 100, [(OWNER_NAME, OWNER_NEW)], subject="note to self")
    for own in (OWNER_OLD, OWNER_NEW):
        a.labels[own] = "drop"

    # Expected names for the kept.
    names = {}
    for address, what in a.labels.items():
        if what != "keep":
            continue
        own = a.ownnames.get(address)
        if own:
            chosen = choose(own)
        else:
            chosen = choose(a.givennames.get(address, []))
        names[address] = tidy(chosen)
    return a, names


def rng_choice_returnpath(rng, address):
    """A notification's envelope sender: its own address or a bounce address."""
    domain = address.split("@")[1]
    return address if rng.random() < 0.5 else "bounces+%d@%s" % (rng.randrange(10**6), domain)


def choose(dated):
    """The most frequent name, a tie to the latest."""
    if not dated:
        return ""
    counts, latest = {}, {}
    for date, name in dated:
        counts[name] = counts.get(name, 0) + 1
        latest[name] = max(latest.get(name, 0), date)
    return max(counts, key=lambda n: (counts[n], latest[n]))


def tidy(name):
    if len(name) >= 2 and name[0] == name[-1] == "'":
        name = name[1:-1]
    return name


def writembox(path, messages):
    with open(path, "wb") as f:
        for date, data in sorted(messages, key=lambda m: m[0]):
            f.write(b"From MAILER-DAEMON " + time.asctime(time.gmtime(date)).encode() + b"\n")
            for line in data.split(b"\r\n"):
                if line.lstrip(b">").startswith(b"From "):
                    line = b">" + line
                f.write(line + b"\n")
            f.write(b"\n")


def writemaildir(path, inbox, sent):
    if os.path.exists(path):
        shutil.rmtree(path)
    top = mailbox.Maildir(path, create=True)
    sentbox = top.add_folder("Sent")
    for box, messages in ((top, inbox), (sentbox, sent)):
        for date, data in sorted(messages, key=lambda m: m[0]):
            m = mailbox.MaildirMessage(data)
            m.set_subdir("cur")
            m.set_flags("S")
            m.set_date(date)
            box.add(m)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("outdir")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--people", type=int, default=200)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    archive, names = build(rng, args.people, args.seed)
    os.makedirs(args.outdir, exist_ok=True)
    inbox, sent = os.path.join(args.outdir, "Inbox.mbox"), os.path.join(args.outdir, "Sent.mbox")
    writembox(inbox, archive.inbox)
    writembox(sent, archive.sent)
    writemaildir(os.path.join(args.outdir, "Maildir"), archive.inbox, archive.sent)
    makedbx = os.environ.get("MAKE_DBX", os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                      "../../shared/tools/make_dbx.py"))
    if os.path.exists(makedbx):
        for source, target, folder in ((inbox, "Inbox.dbx", "Inbox"), (sent, "Sent Items.dbx", "Sent Items")):
            subprocess.run([sys.executable, makedbx, source, os.path.join(args.outdir, target), "--folder", folder],
                           check=True, stdout=subprocess.DEVNULL)
    labels = {"owner": [OWNER_OLD, OWNER_NEW], "owner_name": OWNER_NAME,
              "addresses": {ad: {"label": what, "name": names.get(ad)} for ad, what in sorted(archive.labels.items())}}
    with open(os.path.join(args.outdir, "labels.json"), "w", encoding="utf-8") as f:
        json.dump(labels, f, ensure_ascii=False, indent=1)
    counts = {}
    for what in archive.labels.values():
        counts[what] = counts.get(what, 0) + 1
    print("%d messages in Inbox, %d in Sent; addresses: %s" % (len(archive.inbox), len(archive.sent),
                                                              ", ".join("%s %d" % kv for kv in sorted(counts.items()))))


if __name__ == "__main__":
    main()
