#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Quillmarte developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a KeePass database with pykeepass for the KDBX reader's tests.

    make_kdbx.py OUT VERSION KDF CIPHER [--password PW] [--keyfile PATH] [--content full|minimal]
                 [--minor N]

VERSION is 3 (KDBX 3.1) or 4 (KDBX 4.0), KDF one of argon2id, argon2d,
aeskdf, CIPHER one of aes256, chacha20, twofish. pykeepass creates KDBX 4
databases only; it saves whatever header it holds, so the header of a new
database is rewritten here (cipher, key derivation, or a KDBX 3.1 header) and
the database is then saved and filled through pykeepass's own API. The key
derivation is kept cheap so the tests stay fast.
"""

import argparse
import datetime
import os
import sys

from construct import Container
from lxml import etree
from pykeepass import PyKeePass, create_database
from pykeepass.kdbx_parsing.kdbx4 import kdf_uuids

UTC = datetime.timezone.utc


def variant_dictionary(items):
    dictionary = Container()
    for index, (key, kind, value) in enumerate(items):
        last = index == len(items) - 1
        dictionary[key] = Container(type=kind, key=key, value=value, next_byte=0 if last else 1)
    return dictionary


def rewrite_header(kp, version, kdf, cipher, minor):
    header = kp.kdbx.header
    if version == 4:
        if minor is not None:
            header.value.minor_version = minor
        dynamic = header.value.dynamic_header
        dynamic.cipher_id.data = cipher
        dynamic.encryption_iv.data = os.urandom(12 if cipher == 'chacha20' else 16)
        parameters = dynamic.kdf_parameters.data
        if kdf == 'aeskdf':
            parameters.dict = variant_dictionary([
                ('$UUID', 0x42, kdf_uuids['aeskdf']),
                ('R', 0x05, 1000),
                ('S', 0x42, os.urandom(32)),
            ])
        else:
            parameters.dict = variant_dictionary([
                ('$UUID', 0x42, kdf_uuids['argon2id' if kdf == 'argon2id' else 'argon2']),
                ('I', 0x05, 2),
                ('M', 0x05, 1024 * 1024),
                ('P', 0x04, 2),
                ('S', 0x42, os.urandom(32)),
                ('V', 0x04, 0x13),
            ])
    else:
        if kdf != 'aeskdf':
            sys.exit('KDBX 3.1 has AES-KDF only')
        xml = kp.kdbx.body.payload.xml
        meta = xml.getroot().find('Meta')
        if meta.find('Binaries') is None:
            meta.append(etree.Element('Binaries'))
        header.value.major_version = 3
        header.value.minor_version = 1
        header.value.dynamic_header = Container(
            cipher_id=Container(id='cipher_id', data=cipher),
            compression_flags=Container(id='compression_flags', data=Container(compression=True)),
            master_seed=Container(id='master_seed', data=os.urandom(32)),
            transform_seed=Container(id='transform_seed', data=os.urandom(32)),
            transform_rounds=Container(id='transform_rounds', data=1000),
            encryption_iv=Container(id='encryption_iv', data=os.urandom(12 if cipher == 'chacha20' else 16)),
            protected_stream_key=Container(id='protected_stream_key', data=os.urandom(32)),
            stream_start_bytes=Container(id='stream_start_bytes', data=os.urandom(32)),
            protected_stream_id=Container(id='protected_stream_id', data='salsa20'),
            end=Container(id='end', data=b'\r\n\r\n'),
        )
        kp.kdbx.body = Container(payload=Container(xml=xml))
    del header['data']


def protect(entry, key):
    for string in entry._element.findall('String'):
        if string.find('Key').text == key:
            string.find('Value').set('Protected', 'True')


def fill_full(kp):
    work = kp.add_group(kp.root_group, 'Work')
    mail = kp.add_group(work, 'Mail')
    webmail = kp.add_entry(mail, 'Webmail', 'alice', 'old-password', url='https://mail.example.com',
                           notes='first line\nsecond line', tags=['personal', 'mail'],
                           otp='otpauth://totp/Webmail:alice?secret=JBSWY3DPEHPK3PXP&issuer=Webmail')
    webmail.set_custom_property('PIN', '4711')
    protect(webmail, 'PIN')
    webmail.set_custom_property('Hint', 'the usual one')
    webmail.ctime = datetime.datetime(2021, 3, 4, 5, 6, 7, tzinfo=UTC)
    webmail.mtime = datetime.datetime(2022, 1, 2, 3, 4, 5, tzinfo=UTC)
    webmail.save_history()
    webmail.password = 'p\u00e4ss-w\u00f6rd \U0001F511'
    webmail.mtime = datetime.datetime(2023, 6, 7, 8, 9, 10, tzinfo=UTC)
    binary = kp.add_binary(b'hello attachment\n')
    webmail.add_attachment(binary, 'hello.txt')
    kp.add_entry(kp.root_group, 'Bank', 'bob', 's3cret')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('out')
    parser.add_argument('version', type=int, choices=[3, 4])
    parser.add_argument('kdf', choices=['argon2id', 'argon2d', 'aeskdf'])
    parser.add_argument('cipher', choices=['aes256', 'chacha20', 'twofish'])
    parser.add_argument('--password')
    parser.add_argument('--keyfile')
    parser.add_argument('--content', choices=['full', 'minimal', 'repetitive'], default='full')
    parser.add_argument('--minor', type=int, help='the KDBX 4 minor version written (0 unless given)')
    args = parser.parse_args()

    kp = create_database(args.out, password=args.password, keyfile=args.keyfile)
    rewrite_header(kp, args.version, args.kdf, args.cipher, args.minor)
    kp.save()
    kp = PyKeePass(args.out, password=args.password, keyfile=args.keyfile)
    if args.content == 'full':
        fill_full(kp)
    elif args.content == 'repetitive':
        # Notes that pack far tighter than ordinary content does.
        kp.add_entry(kp.root_group, 'Long', 'user', 'pw', notes='x' * 300000)
    else:
        kp.add_entry(kp.root_group, 'Only', 'user', 'pw')
    kp.save()


if __name__ == '__main__':
    main()
