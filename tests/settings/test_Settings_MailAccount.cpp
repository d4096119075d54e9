// The mail account over a real hivekeep store in a private temporary folder: every field back
// as written, under the names and types earlier versions wrote, and what values planted by
// other programs read as.
#include "TempStore.h"

#include <settings/MailAccountStore.h>
#include <settings/SettingsStore.h>

#include <hivekeep/Registry.h>

#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

using namespace kestrin::settings;
using hivekeep::RootKeys;

namespace {

constexpr auto HKCU = RootKeys::HKEY_CURRENT_USER;
// Spelled out rather than taken from the library: players' stores hold this key.
constexpr const char* kMailKey = "SOFTWARE\\Ambrel\\Kestrin'\\Mail";

std::string dword(int32_t n)
{
    const auto u = static_cast<uint32_t>(n);
    return {static_cast<char>(u & 0xff), static_cast<char>((u >> 8) & 0xff), static_cast<char>((u >> 16) & 0xff),
            static_cast<char>((u >> 24) & 0xff)};
}

class MailAccount : public TempStore {
protected:
    /// The mail key's values as another program sees them: name -> (type, bytes).
    static std::map<std::string, std::pair<int32_t, std::string>> stored()
    {
        hivekeep::KeyListing listing;
        hivekeep::Registry().list(HKCU, kMailKey, listing);
        std::map<std::string, std::pair<int32_t, std::string>> out;
        for (const auto& v : listing.values)
            out[v.name] = {v.type, v.data};
        return out;
    }
};

}  // namespace

// Written as earlier versions wrote it, so that a player's account reads the same after an
// update and the hivekeep tool shows it as before; a second account leaves nothing of the first.
TEST_F(MailAccount, EveryFieldComesBackUnderTheNamesEarlierVersionsWrote)
{
    StoredMailAccount full;
    full.address = "Ærøskøbing.\"ann\"@example.test";
    full.imapUrl = "imaps://imap.example.test:993";
    full.smtpUrl = "smtp://smtp.example.test:587";
    full.userName = "ann@example.test";
    full.caFile = "/home/ann/Zertifikate/Schule \"neu\".pem";
    full.timeoutSeconds = 600;
    full.desktopAccount = "account_1700000000_0";
    StoredMailAccount desktopOnly;
    desktopOnly.desktopAccount = "account_1";
    desktopOnly.timeoutSeconds = 1;

    const struct {
        const char* what;
        StoredMailAccount account;
        std::map<std::string, std::pair<int32_t, std::string>> stored;
    } cases[] = {
        {"every field",
         full,
         {{"Address", {hivekeep::REG_SZ, full.address}},
          {"IMAPURL", {hivekeep::REG_SZ, full.imapUrl}},
          {"SMTPURL", {hivekeep::REG_SZ, full.smtpUrl}},
          {"UserName", {hivekeep::REG_SZ, full.userName}},
          {"CAFile", {hivekeep::REG_SZ, full.caFile}},
          {"DesktopAccount", {hivekeep::REG_SZ, full.desktopAccount}},
          {"Timeout", {hivekeep::REG_DWORD, dword(600)}}}},
        {"then only a desktop account",
         desktopOnly,
         {{"Address", {hivekeep::REG_SZ, ""}},
          {"IMAPURL", {hivekeep::REG_SZ, ""}},
          {"SMTPURL", {hivekeep::REG_SZ, ""}},
          {"UserName", {hivekeep::REG_SZ, ""}},
          {"CAFile", {hivekeep::REG_SZ, ""}},
          {"DesktopAccount", {hivekeep::REG_SZ, "account_1"}},
          {"Timeout", {hivekeep::REG_DWORD, dword(1)}}}},
    };
    SettingsStore store;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store.mailAccount().write(c.account);
        EXPECT_EQ(stored(), c.stored);
        EXPECT_EQ(store.mailAccount().read(), c.account);
        EXPECT_EQ(SettingsStore().mailAccount().read(), c.account) << "read by a later run";
    }
}

// What other programs (the hivekeep tool, an older version) may have left: texts of another
// kind read as "", a timeout that is no positive number as 30 seconds and a long one as 600;
// names match without regard to case. Start-up calls the account set up on the same reads.
TEST_F(MailAccount, PlantedValuesReadAsTheServiceCanUseThem)
{
    using Planted = std::vector<std::tuple<const char*, hivekeep::Variant, int32_t>>;
    const auto text = [](const char* s) { return hivekeep::Variant(std::string(s)); };
    const auto number = [](int32_t n) { return hivekeep::Variant(n); };
    const Planted servers = {{"Address", text("ann@example.test"), hivekeep::REG_SZ},
                             {"IMAPURL", text("imaps://h"), hivekeep::REG_SZ},
                             {"SMTPURL", text("smtps://h"), hivekeep::REG_SZ},
                             {"UserName", text("ann"), hivekeep::REG_SZ}};
    const auto with = [&](Planted more) {
        Planted all = servers;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    StoredMailAccount ann;
    ann.address = "ann@example.test";
    ann.imapUrl = "imaps://h";
    ann.smtpUrl = "smtps://h";
    ann.userName = "ann";
    const auto annWith = [&](int timeout) {
        StoredMailAccount a = ann;
        a.timeoutSeconds = timeout;
        return a;
    };
    StoredMailAccount noUser = ann;
    noUser.userName.clear();

    const struct {
        const char* what;
        Planted planted;
        StoredMailAccount read;
        bool setUp;
    } cases[] = {
        {"nothing stored", {}, StoredMailAccount{}, false},
        {"servers and user", servers, ann, true},
        {"names in another case",
         {{"ADDRESS", text("ann@example.test"), hivekeep::REG_SZ},
          {"imapurl", text("imaps://h"), hivekeep::REG_SZ},
          {"SmtpUrl", text("smtps://h"), hivekeep::REG_SZ},
          {"username", text("ann"), hivekeep::REG_SZ}},
         ann,
         true},
        {"a user name stored as a number", with({{"UserName", number(7), hivekeep::REG_DWORD}}), noUser, false},
        {"a timeout of 45", with({{"Timeout", number(45), hivekeep::REG_DWORD}}), annWith(45), true},
        {"a timeout of 0", with({{"Timeout", number(0), hivekeep::REG_DWORD}}), annWith(30), true},
        {"a negative timeout", with({{"Timeout", number(-5), hivekeep::REG_DWORD}}), annWith(30), true},
        {"a timeout as a text", with({{"Timeout", text("45"), hivekeep::REG_SZ}}), annWith(30), true},
        {"a timeout of 601", with({{"Timeout", number(601), hivekeep::REG_DWORD}}), annWith(600), true},
        {"the largest timeout", with({{"Timeout", number(INT32_MAX), hivekeep::REG_DWORD}}), annWith(600), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hivekeep::Registry direct;
        direct.removeKey(HKCU, kMailKey);
        for (const auto& [name, value, type] : c.planted)
            direct.SaveSetting(HKCU, kMailKey, name, value, type);
        SettingsStore store;
        EXPECT_EQ(store.mailAccount().read(), c.read);
        EXPECT_EQ(store.mailAccountSetUp(), c.setUp);
    }
}
