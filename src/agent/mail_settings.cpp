// SPDX-License-Identifier: MIT
#include "agent/mail_settings.hpp"

#include <optional>

#include "agent/printable_text.hpp"

namespace quillon::agent {
namespace {

constexpr double kMinute = 60;
constexpr double kDay = 24 * 3600;

std::string Text(const IniFile& ini, const char* key) {
    return ini.Value(kMailSection, key).value_or("");
}

bool IsYes(const std::string& text) {
    return text == "1" || text == "yes" || text == "true";
}

// The limits of one duration key: a value outside them is refused and the default used.
struct Limits {
    double lowest;
    double highest;
};

// A duration in seconds (decimals allowed): not a number blocks mail; out of its limits,
// the default stands and the refusal is noted.
void ReadSeconds(const IniFile& ini, const char* key, Limits limits, Seconds& value,
                 MailSettings& settings) {
    const std::string text = Text(ini, key);
    if (text.empty()) {
        return;
    }
    const std::optional<double> seconds = FiniteNumber(text);
    if (!seconds) {
        settings.problems.push_back(std::string(key) + "=" + Printable(text) +
                                    " is not a number of seconds");
        return;
    }
    if (*seconds < limits.lowest || *seconds > limits.highest) {
        settings.refused.push_back(std::string(key) + "=" + Printable(text) +
                                   " is refused: it must be from " + SecondsText(limits.lowest) +
                                   " to " + SecondsText(limits.highest) + "; the default " +
                                   SecondsText(value.count()) + " is used");
        return;
    }
    value = Seconds(*seconds);
}

void ReadDurations(const IniFile& ini, MailSettings& settings) {
    ReadSeconds(ini, "ConnectTimeout", {1, 10 * kMinute}, settings.connect_timeout, settings);
    ReadSeconds(ini, "TransferTimeout", {1, 10 * kMinute}, settings.transfer_timeout, settings);
    ReadSeconds(ini, "MergeWindow", {0, kDay}, settings.merge_window, settings);
    ReadSeconds(ini, "MessageLifetime", {10 * kMinute, 30 * kDay}, settings.message_lifetime,
                settings);
    ReadSeconds(ini, "FirstRetry", {1, kDay}, settings.first_retry, settings);
    const Seconds default_longest = settings.longest_retry;
    ReadSeconds(ini, "LongestRetry", {1, kDay}, settings.longest_retry, settings);
    if (settings.longest_retry < settings.first_retry) {
        settings.longest_retry = std::max(default_longest, settings.first_retry);
        settings.refused.push_back("LongestRetry is refused: it must be at least FirstRetry; " +
                                   SecondsText(settings.longest_retry.count()) + " is used");
    }
}

// "smtp://user:secret@host" would put a password where --status prints the Url.
bool UrlHoldsPassword(const std::string& url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos) {
        return false;
    }
    const std::size_t authority_end = url.find_first_of("/?#", scheme + 3);
    const std::string authority = url.substr(scheme + 3, authority_end - (scheme + 3));
    const std::size_t at = authority.rfind('@');
    return at != std::string::npos && authority.substr(0, at).find(':') != std::string::npos;
}

void CheckUrl(MailSettings& settings) {
    const std::string& url = settings.url;
    const std::string shown = Printable(settings.ShownUrl());
    if (url.empty()) {
        settings.problems.push_back("Url is missing (for example smtp://mail.example.com:587)");
    } else if (UrlHoldsPassword(url)) {
        settings.problems.push_back("Url=" + shown +
                                    " holds a password: it is refused there; write the password "
                                    "into a file and name it in PasswordFile");
    } else if (url.rfind("smtps://", 0) == 0) {
        return;
    } else if (url.rfind("smtp://", 0) != 0) {
        settings.problems.push_back("Url=" + shown + " must start with smtp:// or smtps://");
    } else if (url.size() == 7 || url[7] == ':' || url[7] == '/') {
        settings.problems.push_back("Url=" + shown + " names no server");
    }
}

void ReadAddresses(const IniFile& ini, MailSettings& settings) {
    std::string error;
    const std::string from = Text(ini, "From");
    if (from.empty()) {
        settings.problems.push_back("From is missing (the sender's address)");
    } else if (const std::optional<MailAddress> address = MailAddress::Parse(from, error)) {
        settings.from = *address;
    } else {
        settings.problems.push_back("From=" + Printable(from) + " " + error);
    }
    for (const std::string& item : MailAddress::SplitList(Text(ini, "To"))) {
        if (const std::optional<MailAddress> address = MailAddress::Parse(item, error)) {
            settings.to.push_back(*address);
        } else {
            settings.problems.push_back("To: " + Printable(item) + " " + error);
        }
    }
    if (settings.to.empty()) {
        settings.problems.push_back("To is missing (one or more addresses, comma-separated)");
    }
}

}  // namespace

std::string SecondsText(double seconds) {
    std::string text = std::to_string(seconds);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') {
        text.pop_back();
    }
    return text + " s";
}

MailSettings MailSettings::FromIni(const IniFile& ini) {
    MailSettings settings;
    if (!ini.Value(kMailSection, "Url") && !ini.Value(kMailSection, "To")) {
        settings.problems.push_back("pellomar.ini has no [Mail] section with Url, From and To");
        return settings;
    }
    settings.url = Text(ini, "Url");
    settings.allow_plain_text = IsYes(Text(ini, "AllowPlainText"));
    settings.user = Text(ini, "User");
    settings.password_file = Text(ini, "PasswordFile");
    if (const std::optional<std::string> prefix = ini.Value(kMailSection, "SubjectPrefix")) {
        settings.subject_prefix = *prefix;
    }
    settings.ca_file = Text(ini, "CaFile");
    ReadDurations(ini, settings);
    CheckUrl(settings);
    ReadAddresses(ini, settings);
    if (!settings.user.empty() && settings.password_file.empty()) {
        settings.problems.push_back("User is set but PasswordFile is missing");
    }
    return settings;
}

std::string MailSettings::ShownUrl() const {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos) {
        return url;
    }
    const std::size_t authority_end = url.find_first_of("/?#", scheme + 3);
    const std::size_t at = url.rfind('@', authority_end);
    if (at == std::string::npos || at < scheme) {
        return url;
    }
    return url.substr(0, scheme + 3) + url.substr(at + 1);
}

}  // namespace quillon::agent
