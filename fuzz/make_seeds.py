#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Quillmarte developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the seed corpora of the fuzz targets under fuzz/corpus/<target>/.

The vault seeds are sealed like a vault file (IV 12 | salt 64 | GCM tag 16 |
ciphertext) under the key fuzz_vault_load derives once at start-up: PBKDF2-
HMAC-SHA256, 200000 iterations, of FUZZ_PASSPHRASE with the salt bytes 0..63.
The output is the same on every run, so remade seeds show no change.

Usage: make_seeds.py [CORPUS_FOLDER]   (default: corpus/ beside this script)
"""
import io
import json
import os
import sys
import zipfile

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC

FUZZ_PASSPHRASE = "quillmarte fuzz passphrase"
SALT = bytes(range(64))

ENTRIES = [
    {"title": "Mail", "user": "alice@example.org", "password": "s3cr3t!?)(",
     "url": "https://mail.example.org", "notes": "first line\nsecond line",
     "pinned": False, "ID": "{0a1b2c3d-0000-4000-8000-000000000001}"},
    {"title": "Bank — Ünïcode", "user": "älice", "password": "s3cr3t!?)(",
     "url": "bank.example.com", "notes": "", "pinned": True,
     "ID": "{0a1b2c3d-0000-4000-8000-000000000002}"},
    {"title": "", "user": "", "password": "", "url": "", "notes": "",
     "pinned": False, "ID": "{0a1b2c3d-0000-4000-8000-000000000003}"},
]

# Stores a vault could hold or an import file bring: the usual shape, and the
# odd ones the readers must take (missing or mistyped fields, no objects).
ODD_ENTRIES = [
    {"title": "no id", "password": "x"},
    {"title": 7, "ID": 17, "pinned": "yes", "password": ["x"]},
    "not an object",
    None,
    {"title": "twin", "ID": "{same}", "pinned": True, "password": "x"},
    {"title": "twin", "ID": "{same}", "password": "x"},
    {"title": "\u0000nul \U0001F511", "ID": "", "notes": "\t\r\n"},
]


def indented(value):
    return json.dumps(value, indent=4, ensure_ascii=False).encode("utf-8")


def seal(plaintext, key, number):
    iv = number.to_bytes(12, "big")
    sealed = AESGCM(key).encrypt(iv, plaintext, None)
    return iv + SALT + sealed[-16:] + sealed[:-16]


# A 1Password 1PUX export, written from 1Password's public description of
# the format: export.attributes, export.data and the items' files.
ONEPUX_DATA = {"accounts": [{"attrs": {"accountName": "Anna", "uuid": "ACC1"}, "vaults": [
    {"attrs": {"uuid": "V1", "name": "Personal", "type": "P"}, "items": [
        {"uuid": "I1", "favIndex": 1, "createdAt": 1614298956, "updatedAt": 1635346445,
         "state": "active", "categoryUuid": "001",
         "details": {"loginFields": [
             {"value": "anna@example.org", "name": "email", "fieldType": "E", "designation": "username"},
             {"value": "s3cr3t", "name": "password", "fieldType": "P", "designation": "password"}],
             "notesPlain": "n\u00f6tes", "sections": [{"title": "S", "fields": [
                 {"title": "PIN", "id": "pin", "value": {"concealed": "1234"}},
                 {"title": "otp", "id": "TOTP_1", "value": {"totp": "JBSWY3DPEHPK3PXP"}},
                 {"title": "key", "id": "f", "value": {"file": {"fileName": "a.txt", "documentId": "D1"}}}]}],
             "passwordHistory": [{"value": "old", "time": 1600000000}]},
         "overview": {"title": "Bank", "url": "https://bank.example", "urls": [{"url": "https://b.example"}],
                      "tags": ["Finance"]}},
        {"uuid": "I2", "state": "archived", "categoryUuid": "006",
         "details": {"documentAttributes": {"fileName": "b.pdf", "documentId": "D2"}},
         "overview": {"title": "Doc"}},
        {"uuid": "I3", "state": "trashed", "categoryUuid": "003", "overview": {"title": "Gone"}},
        {"uuid": "I4", "state": "active", "categoryUuid": "002", "overview": {"title": "Card"}}]}]}]}


def onepux(members):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in members:
            archive.writestr(zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0)), data,
                             zipfile.ZIP_DEFLATED)
    return out.getvalue()


def frame(json_bytes):
    """A message framed as a browser writes it on a little-endian machine."""
    return len(json_bytes).to_bytes(4, "little") + json_bytes


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    corpus = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "corpus")
    key = PBKDF2HMAC(algorithm=hashes.SHA256(), length=32, salt=SALT,
                     iterations=200000).derive(FUZZ_PASSPHRASE.encode("utf-8"))

    vault = os.path.join(corpus, "fuzz_vault_load")
    write(vault, "empty", b"")
    write(vault, "iv-only", bytes(12))
    write(vault, "one-short-of-header", bytes(91))
    write(vault, "header-only", bytes(12) + SALT + bytes(16))
    write(vault, "valid-entries", seal(indented(ENTRIES), key, 1))
    write(vault, "valid-empty-array", seal(indented([]), key, 2))
    write(vault, "valid-odd-entries", seal(indented(ODD_ENTRIES), key, 3))
    write(vault, "valid-object", seal(b'{"title": "not a list"}', key, 4))
    write(vault, "valid-not-json", seal(b"this is not json", key, 5))
    tampered = bytearray(seal(indented(ENTRIES), key, 6))
    tampered[-1] ^= 1
    write(vault, "bad-tag", bytes(tampered))

    for target in ("fuzz_entries", "fuzz_import"):
        folder = os.path.join(corpus, target)
        write(folder, "entries", indented(ENTRIES))
        write(folder, "odd-entries", indented(ODD_ENTRIES))
        write(folder, "compact", json.dumps(ENTRIES, separators=(",", ":")).encode("utf-8"))
        # \u escapes, a lone surrogate among them.
        write(folder, "escaped", json.dumps([{"title": "lone \ud800", "ID": "\u00e9"}]).encode("ascii"))
        write(folder, "empty-array", b"[]")
        write(folder, "object", b'{"title": "not a list"}')
        write(folder, "scalar", b"42")
        write(folder, "truncated", indented(ENTRIES)[:200])

    pux = os.path.join(corpus, "fuzz_onepux")
    attributes = b'{"version": 3, "description": "1Password Unencrypted Export", "createdAt": 1700000000}'
    data = json.dumps(ONEPUX_DATA, ensure_ascii=False).encode("utf-8")
    write(pux, "export", onepux([("export.attributes", attributes), ("export.data", data),
                                 ("files/D1__a.txt", b"attached"), ("files/D2__b.pdf", b"%PDF-1.4")]))
    write(pux, "no-data", onepux([("export.attributes", attributes)]))
    write(pux, "bad-json", onepux([("export.data", data[:100])]))

    names = os.path.join(corpus, "fuzz_remote_name")
    write(names, "documents", b"/home/alice/Documents/Quillmarte/entries.qmt")
    write(names, "relative", b"Quillmarte/entries.qmt")
    write(names, "bare-file", b"entries.qmt")
    write(names, "root", b"/entries.qmt")
    write(names, "dot-dot", b"/home/alice/../entries.qmt")
    write(names, "unicode", "/home/älice/Tresor 🔑/entries.qmt".encode("utf-8"))
    write(names, "windows", b"C:\\Users\\alice\\Quillmarte\\entries.qmt")
    write(names, "utf16", "/home/alice/Vault/entries.qmt".encode("utf-16-le"))

    # A count of piece sizes, the sizes, then the stream of frames.
    frames = os.path.join(corpus, "fuzz_native_frame")
    hello = json.dumps({"action": "change-public-keys", "publicKey": "AAAA", "nonce": "BBBB"}).encode("utf-8")
    two = frame(hello) + frame(b'{"action":"get-databasehash"}')
    write(frames, "one-whole", bytes([0]) + frame(hello))
    write(frames, "two-bytewise", bytes([1, 1]) + two)
    write(frames, "two-in-odd-pieces", bytes([3, 3, 7, 2]) + two)
    write(frames, "empty-frame", bytes([1, 2]) + frame(b"") + frame(b"{}"))
    write(frames, "half-a-frame", bytes([0]) + frame(hello)[:10])
    write(frames, "at-the-maximum", bytes([0]) + (1024 * 1024).to_bytes(4, "little") + b"{}")
    write(frames, "over-the-maximum", bytes([1, 5]) + frame(b"{}") + (1024 * 1024 + 1).to_bytes(4, "little") + b"{}")


if __name__ == "__main__":
    main()
