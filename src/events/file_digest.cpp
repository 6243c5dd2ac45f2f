/*
 * Reads a file in 64 KiB blocks through OpenSSL's SHA-256 and returns its size and lower-case hex
 * digest, or the reason it stopped. ok is set only after the whole file was read.
 */
#include "events/file_digest.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tvk {

FileDigest DigestFile(const std::string& path) {
    FileDigest out;
    // The file is closed on every return, the error paths included; the digest context below is
    // freed the same way.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        out.error = std::strerror(errno);
        return out;
    }
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
        out.error = "SHA-256 is not available";
        return out;
    }
    unsigned char buffer[64 * 1024];
    size_t n = 0;
    // fread returns 0 both at end of file and on a read error; ferror below tells the two apart.
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        EVP_DigestUpdate(ctx.get(), buffer, n);
        out.bytes += static_cast<int64_t>(n);
    }
    if (std::ferror(file.get())) {
        out.error = std::strerror(errno);
        return out;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx.get(), digest, &length);
    static constexpr char kHex[] = "0123456789abcdef";
    // Each byte becomes two digits, high half first: 0x3A gives "3a", so SHA-256's 32 bytes give
    // 64 characters.
    for (unsigned int i = 0; i < length; ++i) {
        out.sha256.push_back(kHex[digest[i] >> 4]);
        out.sha256.push_back(kHex[digest[i] & 15]);
    }
    out.ok = true;
    return out;
}

}  // namespace tvk
