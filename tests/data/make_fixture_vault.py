#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Quillmarte developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a vault file with the 'cryptography' package, independently of the
program's own code, so the loader is checked against a file it did not write.

Layout: IV (12 bytes) | PBKDF2 salt (64) | GCM tag (16) | ciphertext.
Key: PBKDF2-HMAC-SHA256 of the UTF-8 passphrase, 200000 iterations, 32 bytes.
Plaintext: indented UTF-8 JSON array of entry objects.

Usage: make_fixture_vault.py OUTPUT_FILE
"""
import json
import os
import sys

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC

PASSPHRASE = "Fixture-Päss 🔑 word"

ENTRIES = [
    {"title": "Mail", "user": "alice@example.org", "password": "s3cr3t!?)(",
     "url": "https://mail.example.org", "notes": "first line\nsecond line",
     "pinned": False, "ID": "{0a1b2c3d-0000-4000-8000-000000000001}"},
    {"title": "Bank — Ünïcode", "user": "älice", "password": "pä$$wörd€",
     "url": "bank.example.com", "notes": "", "pinned": True,
     "ID": "{0a1b2c3d-0000-4000-8000-000000000002}"},
    {"title": "", "user": "", "password": "", "url": "", "notes": "",
     "pinned": False, "ID": "{0a1b2c3d-0000-4000-8000-000000000003}"},
]


def main():
    salt = os.urandom(64)
    iv = os.urandom(12)
    key = PBKDF2HMAC(algorithm=hashes.SHA256(), length=32, salt=salt,
                     iterations=200000).derive(PASSPHRASE.encode("utf-8"))
    plaintext = json.dumps(ENTRIES, indent=4, ensure_ascii=False).encode("utf-8")
    sealed = AESGCM(key).encrypt(iv, plaintext, None)
    ciphertext, tag = sealed[:-16], sealed[-16:]
    with open(sys.argv[1], "wb") as out:
        out.write(iv + salt + tag + ciphertext)


if __name__ == "__main__":
    main()
