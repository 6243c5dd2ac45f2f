#pragma once
// Request signing of the cloud account service. The service recomputes the signature from the
// parameters it receives and refuses a request whose "sign" header differs.
//
//   sign({cmd=get_sms, phone=13800000000, random=0.1234..., type=0}, salt)
//     = md5Hex(salt + "cmd" "get_sms" "phone" "13800000000" "random" "0.1234..." "type" "0" + salt)
#include <map>
#include <string>
#include <string_view>

namespace tvk {

// The salt the service's clients have always signed with; [cloud] salt in the INI file replaces it.
inline constexpr std::string_view kDefaultCloudSalt = "#%*7tqa_vxe_hash*%#";

// Parameter name -> value, both as the service reads them (UTF-8, passwords already hashed; the
// body carries the values percent-encoded, see request_builders.h). std::map
// orders the names byte by byte, a prefix first ("cmd" < "code" < "nick_name" < "phone").
using SignParams = std::map<std::string, std::string>;

// MD5 (RFC 1321) as 32 lower-case hexadecimal characters. Also hashes the passwords the service
// receives.
std::string md5Hex(std::string_view bytes);

// "0." and 15 digits: a draw of 0..9999 over 10000.0 written "%.15f" (1234 -> "0.123400000000000").
// The draw comes from the system's cryptographic source, so two requests built within one second
// do not share a value.
std::string makeRandom();
// The same text for a given draw (0..9999).
std::string RandomText(unsigned draw);

// Salt, then every name and value in name order without separators, then the salt again; the MD5
// of that in lower case. An empty map signs as "".
std::string sign(const SignParams& params, std::string_view salt);

}  // namespace tvk
