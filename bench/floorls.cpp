// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The least a listing of a vault can do, for floorbench to measure
// `quillmarte-cli ls` against: read the passphrase line from standard input,
// read the vault file, derive its key once (begun as soon as the header is
// read), decrypt, parse the entries with simdjson and print each entry's
// title and user, pinned entries first (the last pinned first), as the
// command does. No Qt: the program starts as fast as a program can.
//
// With --load it stops after parsing every member of every entry: the least
// a load does. With --resave it goes on as the least a save does: the parsed
// entries are written out again, encrypted under a fresh
// salt and IV, written beside the vault, flushed to the
// disk and renamed over it; the fresh key is derived beside the first.
//
// Usage: floorls [--load | --resave] VAULT_FILE

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <simdjson.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr int ivLength = 12;
constexpr int saltLength = 64;
constexpr int tagLength = 16;
constexpr int headerLength = ivLength + saltLength + tagLength;
constexpr int keyLength = 32;
constexpr int iterations = 200000;

int fail(const char* why)
{
    std::fprintf(stderr, "floorls: %s\n", why);
    return 2;
}

// The characters the command prints as "?": C0 controls and DEL, C1
// controls, U+2028..U+202E and U+2066..U+2069. The texts are valid UTF-8,
// as the parser checked them.
void appendLine(std::string& out, std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t copied = 0;
    std::size_t i = 0;
    while (i < size) {
        const unsigned char byte = bytes[i];
        std::size_t length = 0;
        if (byte < 0x20 || byte == 0x7F)
            length = 1;
        else if (byte == 0xC2 && i + 1 < size && bytes[i + 1] >= 0x80 && bytes[i + 1] <= 0x9F)
            length = 2;
        else if (byte == 0xE2 && i + 2 < size &&
                 ((bytes[i + 1] == 0x80 && bytes[i + 2] >= 0xA8 && bytes[i + 2] <= 0xAE) ||
                  (bytes[i + 1] == 0x81 && bytes[i + 2] >= 0xA6 && bytes[i + 2] <= 0xA9)))
            length = 3;
        if (length == 0) {
            ++i;
            continue;
        }
        out.append(text.substr(copied, i - copied));
        out.push_back('?');
        i += length;
        copied = i;
    }
    out.append(text.substr(copied));
}

struct Row
{
    std::string_view title;
    std::string_view user;
    bool pinned = false;
};

// A value as a load must have it: strings unescaped, arrays and objects
// walked to their leaves.
bool touch(simdjson::ondemand::value value, std::size_t& seen)
{
    simdjson::ondemand::json_type type;
    if (value.type().get(type))
        return false;
    switch (type) {
    case simdjson::ondemand::json_type::string: {
        std::string_view string;
        if (value.get_string().get(string))
            return false;
        seen += string.size();
        return true;
    }
    case simdjson::ondemand::json_type::array: {
        simdjson::ondemand::array array;
        if (value.get_array().get(array))
            return false;
        for (auto element : array) {
            simdjson::ondemand::value inner;
            if (element.get(inner) || !touch(inner, seen))
                return false;
        }
        return true;
    }
    case simdjson::ondemand::json_type::object: {
        simdjson::ondemand::object object;
        if (value.get_object().get(object))
            return false;
        for (auto member : object) {
            std::string_view name;
            simdjson::ondemand::value inner;
            if (member.unescaped_key().get(name) || member.value().get(inner) || !touch(inner, seen))
                return false;
            seen += name.size();
        }
        return true;
    }
    default: {
        seen += value.raw_json_token().size();
        return true;
    }
    }
}

// Every member of every entry.
bool parseAll(unsigned char* text, std::size_t length, std::size_t capacity)
{
    simdjson::ondemand::parser parser;
    simdjson::padded_string_view json(reinterpret_cast<const char*>(text), length, capacity);
    simdjson::ondemand::document document;
    simdjson::ondemand::array array;
    if (parser.iterate(json).get(document) || document.get_array().get(array))
        return false;
    std::size_t seen = 0;
    for (auto element : array) {
        simdjson::ondemand::value value;
        if (element.get(value) || !touch(value, seen))
            return false;
    }
    return seen > 0 || length > 0;
}

// The entries written out again, encrypted under a fresh salt and IV whose
// key was derived beside the load, in stretches that are written as soon as
// they are sealed; the header, which ends with the tag, is written last. No
// writer can emit the text faster than copying it, so a copy of each stretch
// of the loaded text stands for its serialisation.
bool resave(const char* path, unsigned char* header, const unsigned char* key, const unsigned char* text,
            std::size_t length)
{
    const std::string temporary = std::string(path) + ".floor";
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (descriptor < 0)
        return false;
    const auto writeAll = [descriptor](const unsigned char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t written = ::write(descriptor, data, size);
            if (written <= 0)
                return false;
            data += written;
            size -= static_cast<std::size_t>(written);
        }
        return true;
    };

    constexpr std::size_t stretch = 4 * 1024 * 1024;
    std::vector<unsigned char> plain(stretch);
    std::vector<unsigned char> sealed(stretch + 16);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    bool fine = context && EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_IVLEN, ivLength, nullptr) == 1 &&
                EVP_EncryptInit_ex(context, nullptr, nullptr, key, header) == 1 &&
                ::lseek(descriptor, headerLength, SEEK_SET) == headerLength;
    for (std::size_t done = 0; fine && done < length; done += stretch) {
        const std::size_t size = std::min(stretch, length - done);
        std::memcpy(plain.data(), text + done, size);
        int outLength = 0;
        fine = EVP_EncryptUpdate(context, sealed.data(), &outLength, plain.data(), static_cast<int>(size)) ==
                   1 &&
               writeAll(sealed.data(), static_cast<std::size_t>(outLength));
    }
    int finalLength = 0;
    fine =
        fine && EVP_EncryptFinal_ex(context, sealed.data(), &finalLength) == 1 &&
        writeAll(sealed.data(), static_cast<std::size_t>(finalLength)) &&
        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, tagLength, header + ivLength + saltLength) == 1 &&
        ::pwrite(descriptor, header, headerLength, 0) == headerLength && ::fsync(descriptor) == 0;
    EVP_CIPHER_CTX_free(context);
    OPENSSL_cleanse(plain.data(), plain.size());
    ::close(descriptor);
    return fine && ::rename(temporary.c_str(), path) == 0;
}

} // namespace

int main(int argc, char* argv[])
{
    const std::string_view mode = argc == 3 ? argv[1] : "";
    if (argc == 3 ? mode != "--load" && mode != "--resave" : argc != 2)
        return fail("usage: floorls [--load | --resave] VAULT_FILE");
    const char* path = argv[argc - 1];

    std::string passphrase;
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
        passphrase.push_back(static_cast<char>(c));

    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return fail("the vault cannot be opened");
    unsigned char header[headerLength];
    if (std::fread(header, 1, headerLength, file) != headerLength)
        return fail("the vault is too short");

    // A save's fresh salt and IV, and their key, derived beside the load's.
    unsigned char freshHeader[headerLength];
    unsigned char freshKey[keyLength];
    bool freshDerived = false;
    std::thread freshDeriver;
    if (mode == "--resave") {
        if (RAND_bytes(freshHeader, ivLength + saltLength) != 1)
            return fail("no random bytes");
        freshDeriver = std::thread([&] {
            freshDerived = PKCS5_PBKDF2_HMAC(passphrase.data(), static_cast<int>(passphrase.size()),
                                             freshHeader + ivLength, saltLength, iterations, EVP_sha256(),
                                             keyLength, freshKey) == 1;
        });
    }

    unsigned char key[keyLength];
    bool derived = false;
    std::thread deriver([&] {
        derived = PKCS5_PBKDF2_HMAC(passphrase.data(), static_cast<int>(passphrase.size()), header + ivLength,
                                    saltLength, iterations, EVP_sha256(), keyLength, key) == 1;
    });

    // The rest of the file while the key is derived.
    std::fseek(file, 0, SEEK_END);
    const long fileSize = std::ftell(file);
    std::fseek(file, headerLength, SEEK_SET);
    const std::size_t length = static_cast<std::size_t>(fileSize - headerLength);
    std::vector<unsigned char> text(length + simdjson::SIMDJSON_PADDING);
    const std::size_t read = std::fread(text.data(), 1, length, file);
    std::fclose(file);
    deriver.join();
    if (freshDeriver.joinable())
        freshDeriver.join();
    if (read != length)
        return fail("the vault cannot be read");
    if (!derived)
        return fail("no key");

    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int outLength = 0;
    int finalLength = 0;
    const bool decrypted =
        context && EVP_DecryptInit_ex(context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_IVLEN, ivLength, nullptr) == 1 &&
        EVP_DecryptInit_ex(context, nullptr, nullptr, key, header) == 1 &&
        EVP_DecryptUpdate(context, text.data(), &outLength, text.data(), static_cast<int>(length)) == 1 &&
        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, tagLength, header + ivLength + saltLength) == 1 &&
        EVP_DecryptFinal_ex(context, text.data() + outLength, &finalLength) == 1;
    EVP_CIPHER_CTX_free(context);
    OPENSSL_cleanse(key, sizeof key);
    if (!decrypted) {
        OPENSSL_cleanse(text.data(), text.size());
        return fail("wrong passphrase, or the vault is damaged");
    }

    if (!mode.empty()) {
        bool done = parseAll(text.data(), length, text.size());
        if (done && mode == "--resave")
            done = freshDerived && resave(path, freshHeader, freshKey, text.data(), length);
        OPENSSL_cleanse(freshKey, sizeof freshKey);
        OPENSSL_cleanse(passphrase.data(), passphrase.size());
        OPENSSL_cleanse(text.data(), text.size());
        return done ? 0 : fail("the vault is damaged, or cannot be written");
    }
    OPENSSL_cleanse(passphrase.data(), passphrase.size());

    std::vector<Row> rows;
    {
        simdjson::ondemand::parser parser;
        simdjson::padded_string_view json(reinterpret_cast<const char*>(text.data()), length, text.size());
        simdjson::ondemand::document document;
        simdjson::ondemand::array array;
        if (parser.iterate(json).get(document) || document.get_array().get(array)) {
            OPENSSL_cleanse(text.data(), text.size());
            return fail("the vault is damaged");
        }
        for (auto element : array) {
            simdjson::ondemand::object object;
            if (element.get_object().get(object))
                return fail("an entry is no object");
            Row row;
            for (auto member : object) {
                std::string_view name;
                if (member.unescaped_key().get(name))
                    return fail("the vault is damaged");
                // A member of another type reads as missing.
                if (name == "title" && member.value().get_string().get(row.title))
                    row.title = {};
                else if (name == "user" && member.value().get_string().get(row.user))
                    row.user = {};
                else if (name == "pinned" && member.value().get_bool().get(row.pinned))
                    row.pinned = false;
            }
            rows.push_back(row);
        }

        std::vector<const Row*> order;
        order.reserve(rows.size());
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            if (it->pinned)
                order.push_back(&*it);
        }
        for (const Row& row : rows) {
            if (!row.pinned)
                order.push_back(&row);
        }
        std::string out;
        out.reserve(1024 * 1024 + 4096);
        for (const Row* row : order) {
            appendLine(out, row->title);
            out.push_back('\t');
            appendLine(out, row->user);
            out.push_back('\n');
            if (out.size() >= 1024 * 1024) {
                std::fwrite(out.data(), 1, out.size(), stdout);
                OPENSSL_cleanse(out.data(), out.size());
                out.clear();
            }
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);
        OPENSSL_cleanse(out.data(), out.size());
    }
    OPENSSL_cleanse(text.data(), text.size());
    return 0;
}
