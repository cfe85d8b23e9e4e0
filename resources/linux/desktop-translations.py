#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Quillmarte developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Adds the translations of the desktop entry and of the AppStream metadata.

The texts are the "DesktopEntry" context of the program's .ts files; a
language's text is added where its translation is finished, and left out
(the English stands) where it is not. Every text to translate must be listed
in SOURCES (app/desktoptexts.cpp), where lupdate finds it.

    desktop-translations.py desktop|metainfo INPUT OUTPUT SOURCES TS...
"""
import re
import sys
import xml.etree.ElementTree as ElementTree

CONTEXT = "DesktopEntry"
DESKTOP_KEYS = ("GenericName", "Comment", "Keywords")
METAINFO_TAGS = ("summary", "p", "li", "caption")
XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"
NOOP = re.compile(r'QT_TRANSLATE_NOOP\(\s*"' + CONTEXT + r'"\s*,\s*((?:"(?:[^"\\]|\\.)*"\s*)+)\)')
LITERAL = re.compile(r'"((?:[^"\\]|\\.)*)"')


def listed_texts(sources):
    with open(sources, encoding="utf-8") as stream:
        code = stream.read()
    return {"".join(re.sub(r"\\(.)", r"\1", part) for part in LITERAL.findall(match.group(1)))
            for match in NOOP.finditer(code)}


def language_of(ts_path, root):
    # quillmarte_de.ts holds German, as its language attribute (de_DE) says.
    language = root.get("language") or re.sub(r".*_([^_.]+)\.ts$", r"\1", ts_path)
    return language.split("_")[0]


def translations(ts_paths):
    """{language: {source text: finished translation}}"""
    found = {}
    for ts_path in ts_paths:
        root = ElementTree.parse(ts_path).getroot()
        texts = found.setdefault(language_of(ts_path, root), {})
        for context in root.iter("context"):
            if context.findtext("name") != CONTEXT:
                continue
            for message in context.iter("message"):
                translation = message.find("translation")
                if translation is None or translation.get("type") in ("unfinished", "vanished", "obsolete"):
                    continue
                # One line, as a desktop entry's value must be.
                text = " ".join((translation.text or "").split())
                if text:
                    texts[message.findtext("source")] = text
    return found


def checked(text, listed, where):
    if text not in listed:
        sys.exit(f"{where}: \"{text}\" is not in the list of texts to translate")
    return text


def desktop(lines, languages, listed, where):
    out = []
    for line in lines:
        # Translations written before stay out: the ones of the .ts files follow.
        if re.match(r"^(%s)\[" % "|".join(DESKTOP_KEYS), line):
            continue
        out.append(line)
        key, _, value = line.partition("=")
        if key not in DESKTOP_KEYS:
            continue
        text = checked(value, listed, where)
        for language in sorted(languages):
            translated = languages[language].get(text)
            if translated is None:
                continue
            if key == "Keywords" and not translated.endswith(";"):
                translated += ";"
            out.append(f"{key}[{language}]={translated}")
    return out


def metainfo(tree, languages, listed, where):
    for parent in list(tree.iter()):
        for index in range(len(parent) - 1, -1, -1):
            element = parent[index]
            if element.tag not in METAINFO_TAGS or element.get(XML_LANG):
                continue
            text = checked(" ".join((element.text or "").split()), listed, where)
            for language in sorted(languages, reverse=True):
                translated = languages[language].get(text)
                if translated is None:
                    continue
                copy = ElementTree.Element(element.tag, {XML_LANG: language})
                copy.text = translated
                parent.insert(index + 1, copy)
    ElementTree.indent(tree, space="  ")


def main():
    if len(sys.argv) < 5 or sys.argv[1] not in ("desktop", "metainfo"):
        sys.exit(__doc__.strip().splitlines()[-1].strip())
    kind, source, output, sources = sys.argv[1:5]
    listed = listed_texts(sources)
    languages = translations(sys.argv[5:])
    if kind == "desktop":
        with open(source, encoding="utf-8") as stream:
            lines = stream.read().splitlines()
        with open(output, "w", encoding="utf-8") as stream:
            stream.write("\n".join(desktop(lines, languages, listed, source)) + "\n")
    else:
        tree = ElementTree.parse(source)
        metainfo(tree.getroot(), languages, listed, source)
        tree.write(output, encoding="UTF-8", xml_declaration=True)
        with open(output, "a", encoding="utf-8") as stream:
            stream.write("\n")


if __name__ == "__main__":
    main()
