// The least a listing of a vault can do, for floorbench to measure
// `quillmarte-cli ls` against: read the passphrase line from standard input,
// read the vault file, derive its key once (begun as soon as the header is
// read), decrypt, parse the entries with simdjson and print each entry's
// title and user, pinned entries first (the last pinned first), as the
// command does. No Qt: the program starts as fast as a program can.
//
// Usage: floorls VAULT_FILE

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <simdjson.h>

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

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2)
        return fail("usage: floorls VAULT_FILE");

    std::string passphrase;
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
        passphrase.push_back(static_cast<char>(c));

    std::FILE* file = std::fopen(argv[1], "rb");
    if (!file)
        return fail("the vault cannot be opened");
    unsigned char header[headerLength];
    if (std::fread(header, 1, headerLength, file) != headerLength)
        return fail("the vault is too short");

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
    OPENSSL_cleanse(passphrase.data(), passphrase.size());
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
