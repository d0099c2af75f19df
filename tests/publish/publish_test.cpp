// The publisher's tool: release folders in, server folders out, read back the
// way clients read them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <sys/stat.h>

#include "engine/manifest_freshness.h"
#include "engine/manifest_signature.h"
#include "engine/rollout.h"
#include "engine/update_engine.h"
#include "engine/version_rules.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/os_error.h"
#include "platform/signing_key.h"
#include "publish/bucket_table.h"
#include "publish/history.h"
#include "publish/manifest.h"
#include "publish/package.h"
#include "publish/publisher.h"
#include "publish/release.h"
#include "publish/rollout.h"
#include "publish/verifier.h"
#include "publish/versions.h"
#include "support/base/test_paths.h"

namespace {
namespace fs = std::filesystem;
using publish::Change;

const char* const kP384Key =
    "-----BEGIN EC PRIVATE KEY-----\n"
    "MIGkAgEBBDA8qJrQfEP+3uAemP5pA2BJBod49x/qjiLMg9MJttErbRBgGGIZk5FH\n"
    "fg2aeEBV/hWgBwYFK4EEACKhZANiAASDlOtjPASp5u+lvy9jKygdk+Xe5rSgsz5d\n"
    "FLZf3A1gs7xghNigpoLv0Ri4nqaOJlmg5t8x1Hphr7rK7xkVHhdT/4MJwt3C4Cfk\n"
    "2BLZfV220yUZW10l1dM9F7Y4xo98ZXQ=\n"
    "-----END EC PRIVATE KEY-----\n";

void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
  // Fixed times: a package depends on its files' times.
  fs::last_write_time(path, fs::file_time_type(std::chrono::hours(24 * 365 * 55)));
}

std::string Read(const fs::path& path) { return platform::ReadWholeFile(path.string()).value_or(""); }

// Every file below a folder with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    files[fs::relative(e.path(), folder).string()] = e.is_regular_file() ? Read(e.path()) : "/";
  }
  return files;
}

class Publish : public ::testing::Test {
 public:
  void SetUp() override {
    ::setenv("AUTOUPDATE_ANSI_CODESET", "GBK", 1);
    fs::create_directories(server);
    Write(release / "a.dll", "a 1");
    Write(release / "报表.dll", "report 1");
    Write(release / "reports" / "sub" / "r.txt", "r 1");
    Write(release / "reports" / "top.txt", "top 1");
    Write(server / "AutoUpdateIniS.xml",
          "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<data>\r\n<OTHER mainfile=\"o.exe\">"
          "<o.dll Version=\"7\" FileName=\"o.dll.zip\" IsReplace=\"1\"/></OTHER>\r\n</data>\r\n");
    Write(settingsPath, "<publish mainfile=\"ZEPRA.exe\" IsDeskTop=\"1\">"
                        "<module name=\"报表.dll\" Script=\"报表 快捷方式\"/>"
                        "<module name=\"a.dll\" SetupPath=\"#System32\" IsRegister=\"1\"/></publish>");
    key.emplace(platform::SigningKey::Generate());
    Write(keyPath, key->PrivatePem());
  }

  publish::BuildOptions Options(const std::string& version) const {
    return {release.string(), server.string(), "ZEPRA", keyPath.string(), settingsPath.string(), version, 0, {}, {}, {}};
  }

  std::map<std::string, std::map<std::string, std::string>> Entries(const std::string& app) const {
    const auto doc = publish::ParseManifest(Read(server / "AutoUpdateIniS.xml"));
    std::map<std::string, std::map<std::string, std::string>> out;
    for (const xml::XmlNode* e : doc->SelectSingleNode("data/" + app)->childNodes()) {
      for (size_t i = 0; i < e->attributes().length(); ++i) {
        out[e->nodeName()][e->attributes().item(i)->nodeName()] = e->attributes().item(i)->nodeValue();
      }
    }
    return out;
  }

  // The package a published entry of ZEPRA names, as stored.
  fs::path Package(const std::string& module) const {
    return server / "clientfile" / publish::InClientCodePage(Entries("ZEPRA")[module]["FileName"]);
  }

  std::map<std::string, Change> Changes(const std::vector<publish::ModuleReport>& reports) {
    std::map<std::string, Change> out;
    for (const auto& r : reports) out[r.name] = r.change;
    return out;
  }

  testing_support::TempDir dir;
  fs::path release = fs::path(dir.path()) / "release";
  fs::path server = fs::path(dir.path()) / "server";
  fs::path settingsPath = fs::path(dir.path()) / "settings.xml";
  fs::path keyPath = fs::path(dir.path()) / "publisher.pem";
  std::optional<platform::SigningKey> key;
};

TEST_F(Publish, BuildThenVerifyAsClientsReadIt) {
  const auto reports = publish::Build(Options("2"));
  EXPECT_EQ(Changes(reports), (std::map<std::string, Change>{
                                  {"a.dll", Change::Added}, {"reports", Change::Added}, {"报表.dll", Change::Added}}));
  const std::string manifest = Read(server / "AutoUpdateIniS.xml");
  EXPECT_EQ(manifest.rfind("<?xml version=\"1.0\" encoding=\"GB2312\"?>", 0), 0u);
  EXPECT_NE(manifest.find(platform::EncodeFromUtf8("报表 快捷方式", "GB2312").value()), std::string::npos);
  auto entries = Entries("ZEPRA");
  EXPECT_EQ(entries["a.dll"]["SetupPath"], "#System32");
  EXPECT_EQ(entries["a.dll"]["IsRegister"], "1");
  EXPECT_EQ(entries["a.dll"]["IsReplace"], "1");
  EXPECT_EQ(entries["报表.dll"]["Script"], "报表 快捷方式");
  // Named by content, but a.dll (IsRegister) keeps its plain name.
  EXPECT_EQ(entries["reports"]["SHA256"].size(), 64u);
  EXPECT_EQ(entries["reports"]["FileName"], "reports." + entries["reports"]["SHA256"].substr(0, 16) + ".zip");
  EXPECT_EQ(entries["a.dll"]["FileName"], "a.dll.zip");
  EXPECT_EQ(entries["reports"]["Version"], "2");
  EXPECT_EQ(entries["reports"]["Size"], std::to_string(fs::file_size(Package("reports"))));
  EXPECT_EQ(entries["reports"].count("Rollout"), 0u);
  EXPECT_EQ(Entries("OTHER")["o.dll"]["Version"], "7");  // another application kept
  EXPECT_FALSE(fs::exists(server / ".au-publish-staging"));
  // Stored under the bytes clients ask for: the name in GB2312.
  const std::string chineseName = entries["报表.dll"]["FileName"];
  EXPECT_EQ(chineseName.rfind("报表.dll.", 0), 0u);
  EXPECT_TRUE(fs::exists(server / "clientfile" / publish::InClientCodePage(chineseName)));
  EXPECT_FALSE(fs::exists(server / "clientfile" / chineseName));

  Write(server / "clientfile" / "o.dll.zip", Read(server / "clientfile" / "a.dll.zip"));
  const publish::VerifyReport good = publish::Verify(server.string(), key->PublicPem());
  EXPECT_EQ(good.problems, 0) << ::testing::PrintToString(good.lines);
  EXPECT_EQ(good.lines.front(), "正常  签名有效");

  // One byte changed in a package, and a signature of nobody configured.
  std::string package = Read(server / "clientfile" / "a.dll.zip");
  package[package.size() / 2] ^= 1;
  Write(server / "clientfile" / "a.dll.zip", package);
  const publish::VerifyReport bad = publish::Verify(server.string(), platform::SigningKey::Generate().PublicPem());
  EXPECT_EQ(bad.problems, 2) << ::testing::PrintToString(bad.lines);
}

TEST_F(Publish, ASecondReleaseChangesOnlyWhatChanged) {
  publish::Build(Options("2"));
  const fs::path chinesePackage = Package("报表.dll");
  const std::string unchangedPackage = Read(chinesePackage);
  ASSERT_FALSE(unchangedPackage.empty());
  Write(release / "a.dll", "a 2");
  fs::remove_all(release / "reports");
  Write(release / "c.dll", "c 1");
  auto options = Options("");
  options.version.reset();
  options.now = 1'800'000'000;  // 2027-01-15 08:00:00 UTC

  const auto reports = publish::Build(options);

  EXPECT_EQ(Changes(reports), (std::map<std::string, Change>{{"a.dll", Change::Changed},
                                                             {"c.dll", Change::Added},
                                                             {"reports", Change::Removed},
                                                             {"报表.dll", Change::Unchanged}}));
  auto entries = Entries("ZEPRA");
  EXPECT_EQ(entries["a.dll"]["Version"], "20270115080000");
  EXPECT_EQ(entries["报表.dll"]["Version"], "2");
  EXPECT_EQ(entries.count("reports"), 0u);
  EXPECT_EQ(entries["a.dll"]["SetupPath"], "#System32");
  EXPECT_EQ(Read(chinesePackage), unchangedPackage);
  EXPECT_EQ(Package("报表.dll"), chinesePackage);
  EXPECT_EQ(publish::Verify(server.string(), key->PublicPem()).problems, 1);  // o.dll.zip is not there
}

TEST_F(Publish, TheSameReleaseGivesTheSameBytes) {
  const std::string original = Read(server / "AutoUpdateIniS.xml");
  publish::Build(Options("5"));
  auto first = Snapshot(server);
  const fs::path other = fs::path(dir.path()) / "other";
  Write(other / "AutoUpdateIniS.xml", original);
  server = other;
  publish::Build(Options("5"));
  // Signatures are randomised: everything else is the same.
  auto second = Snapshot(server);
  EXPECT_EQ(publish::Verify(server.string(), key->PublicPem()).problems, 1);  // o.dll.zip is not there
  first.erase("AutoUpdateIniS.xml.sig");
  second.erase("AutoUpdateIniS.xml.sig");
  EXPECT_EQ(first, second);
  // Published again over itself, nothing changes.
  const auto reports = publish::Build(Options("5"));
  for (const auto& r : reports) EXPECT_EQ(r.change, Change::Unchanged) << r.name;
}

// The template decides the desktop shortcut and what clients count as
// installed: it is published with a signature like the manifest's, and a
// template already on the server is signed again with each release.
TEST_F(Publish, TheTemplateIsSignedWithTheManifest) {
  const std::string configTemplate = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<data/>\r\n";
  Write(fs::path(dir.path()) / "template.xml", configTemplate);
  auto options = Options("2");
  options.templatePath = (fs::path(dir.path()) / "template.xml").string();
  publish::Build(options);
  const engine::PublisherKeys keys = engine::ParsePublisherKeys(key->PublicPem());
  EXPECT_EQ(Read(server / "AutoUpdateIniC.xml"), configTemplate);
  EXPECT_EQ(engine::SignatureProblem(keys, configTemplate, Read(server / "AutoUpdateIniC.xml.sig")), "");

  key.emplace(platform::SigningKey::Generate());
  Write(keyPath, key->PrivatePem());
  Write(release / "a.dll", "a 2");
  publish::Build(Options("3"));
  EXPECT_EQ(Read(server / "AutoUpdateIniC.xml"), configTemplate);
  EXPECT_EQ(engine::SignatureProblem(engine::ParsePublisherKeys(key->PublicPem()), configTemplate,
                                     Read(server / "AutoUpdateIniC.xml.sig")),
            "");
}

// Each publication gets the next serial, and with --expires-days an expiry;
// refresh signs the same manifest again with the next serial.
TEST_F(Publish, SerialsGrowAndRefreshChangesNoPackage) {
  const std::time_t now = 1796817600;  // 2026-12-09 12:00 UTC
  auto options = Options("2");
  options.now = now;
  publish::Build(options);
  const auto age = [&] {
    return engine::ReadManifestAge(*publish::ParseManifest(Read(server / "AutoUpdateIniS.xml")));
  };
  EXPECT_EQ(age().serial, 1u);
  EXPECT_FALSE(age().expires);
  Write(release / "a.dll", "a 2");
  options.version = "3";
  options.expiresDays = 30;
  publish::Build(options);
  EXPECT_EQ(age().serial, 2u);
  EXPECT_EQ(age().expires, now + 30 * 86400);

  const auto packages = Snapshot(server / "clientfile");
  const auto entries = Entries("ZEPRA");
  EXPECT_EQ(publish::Refresh({server.string(), keyPath.string(), 7, now + 86400}), "3");
  EXPECT_EQ(age().serial, 3u);
  EXPECT_EQ(age().expires, now + 8 * 86400);
  EXPECT_EQ(Entries("ZEPRA"), entries);
  EXPECT_EQ(Entries("OTHER")["o.dll"]["Version"], "7");
  EXPECT_EQ(Snapshot(server / "clientfile"), packages);
  const std::string manifest = Read(server / "AutoUpdateIniS.xml");
  EXPECT_EQ(engine::SignatureProblem(engine::ParsePublisherKeys(key->PublicPem()), manifest,
                                     Read(server / "AutoUpdateIniS.xml.sig")),
            "");
  // An expiry already passed is the first thing verify says of the manifest.
  publish::Refresh({server.string(), keyPath.string(), 1, now - 3 * 86400});
  const auto report = publish::Verify(server.string(), key->PublicPem());
  EXPECT_EQ(report.lines[1], "正常  序号 4");
  EXPECT_EQ(report.lines[2].rfind("错误  已于 20261207120000（UTC）过期", 0), 0u) << report.lines[2];
  EXPECT_THROW(publish::Refresh({(server / "none").string(), keyPath.string(), 7, now}), publish::PublishError);
}

TEST_F(Publish, BadInputChangesNothing) {
  publish::Build(Options("2"));
  const auto before = Snapshot(server);
  struct Case {
    const char* what;
    std::function<publish::BuildOptions(Publish&)> arrange;
  };
  const Case cases[] = {
      {"file name without a dot", [](Publish& t) { Write(t.release / "README", "x"); return t.Options("3"); }},
      {"folder name with a dot", [](Publish& t) { Write(t.release / "a.b" / "x.txt", "x"); return t.Options("3"); }},
      {"no XML name", [](Publish& t) { Write(t.release / "1a.dll", "x"); return t.Options("3"); }},
      {"not GB2312", [](Publish& t) { Write(t.release / "ą.dll", "x"); return t.Options("3"); }},
      {"device name", [](Publish& t) { Write(t.release / "reports" / "con.txt", "x"); return t.Options("3"); }},
      {"settings do not parse", [](Publish& t) { Write(t.settingsPath, "<publish>"); return t.Options("3"); }},
      {"unknown setting",
       [](Publish& t) { Write(t.settingsPath, "<publish><module name=\"a.dll\" Foo=\"1\"/></publish>"); return t.Options("3"); }},
      {"setting for no module",
       [](Publish& t) { Write(t.settingsPath, "<publish><module name=\"x.dll\"/></publish>"); return t.Options("3"); }},
      {"P-384 key", [](Publish& t) { Write(t.keyPath, kP384Key); return t.Options("3"); }},
      {"not a key", [](Publish& t) { Write(t.keyPath, "hello"); return t.Options("3"); }},
      {"version not greater", [](Publish& t) { Write(t.release / "a.dll", "a 9"); return t.Options("10"); }},
      {"template that is no configuration", [](Publish& t) {
         Write(t.release.parent_path() / "t.xml", "<html/>");
         auto options = t.Options("3");
         options.templatePath = (t.release.parent_path() / "t.xml").string();
         return options;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path saved = fs::path(dir.path()) / "saved";
    fs::copy(release, saved, fs::copy_options::recursive);
    const std::string settings = Read(settingsPath), keyText = Read(keyPath);
    EXPECT_THROW(publish::Build(c.arrange(*this)), publish::PublishError);
    EXPECT_EQ(Snapshot(server), before);
    fs::remove_all(release);
    fs::rename(saved, release);
    Write(settingsPath, settings);
    Write(keyPath, keyText);
  }
}

TEST_F(Publish, ContentNamesAndThePlainNameExceptions) {
  Write(release / "ZEPRA.exe", "main 1");
  Write(release / "bde.dll", "bde 1");
  Write(settingsPath, "<publish mainfile=\"zepra.EXE\">"
                      "<module name=\"a.dll\" IsRegister=\"1\"/>"
                      "<module name=\"bde.dll\" SetupPath=\"#bde\"/></publish>");
  publish::Build(Options("2"));
  auto entries = Entries("ZEPRA");
  struct Case {
    const char* module;
    bool plain;
  } cases[] = {{"ZEPRA.exe", true}, {"a.dll", true}, {"bde.dll", true}, {"reports", false}, {"报表.dll", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    auto& e = entries[c.module];
    const std::string expected =
        c.plain ? std::string(c.module) + ".zip" : std::string(c.module) + "." + e["SHA256"].substr(0, 16) + ".zip";
    EXPECT_EQ(e["FileName"], expected);
    EXPECT_TRUE(fs::is_regular_file(Package(c.module)));
  }

  // A second release: an unchanged package keeps its name, a changed one
  // gets a new name and the old file stays for clients of the old manifest.
  const std::string oldReports = entries["reports"]["FileName"];
  const std::string oldChinese = entries["报表.dll"]["FileName"];
  Write(release / "reports" / "top.txt", "top 2");
  publish::Build(Options("3"));
  entries = Entries("ZEPRA");
  EXPECT_EQ(entries["报表.dll"]["FileName"], oldChinese);
  EXPECT_NE(entries["reports"]["FileName"], oldReports);
  EXPECT_EQ(entries["reports"]["FileName"], "reports." + entries["reports"]["SHA256"].substr(0, 16) + ".zip");
  EXPECT_TRUE(fs::exists(server / "clientfile" / oldReports));
  EXPECT_EQ(publish::Verify(server.string(), key->PublicPem()).problems, 1);  // o.dll.zip is not there

  // Going back to the first content gives the first name again.
  Write(release / "reports" / "top.txt", "top 1");
  publish::Build(Options("4"));
  EXPECT_EQ(Entries("ZEPRA")["reports"]["FileName"], oldReports);

  // A module that becomes a component to register loses its content name.
  Write(settingsPath, "<publish><module name=\"报表.dll\" IsRegister=\"1\"/></publish>");
  const auto reports = publish::Build(Options("5"));
  EXPECT_EQ(Changes(reports)["报表.dll"], Change::Changed);
  EXPECT_EQ(Entries("ZEPRA")["报表.dll"]["FileName"], "报表.dll.zip");
}

TEST_F(Publish, HistoryKeepsNamedPackagesUntilPruned) {
  const std::string original = Read(server / "AutoUpdateIniS.xml");
  publish::Build(Options("2"));
  const fs::path history = server / ".au-publish-history";
  // The manifest it replaced first, then the one published.
  EXPECT_EQ(Read(history / "AutoUpdateIniS.000001.xml"), original);
  EXPECT_EQ(Read(history / "AutoUpdateIniS.000002.xml"), Read(server / "AutoUpdateIniS.xml"));
  const std::string first = Entries("ZEPRA")["reports"]["FileName"];
  Write(release / "reports" / "top.txt", "top 2");
  publish::Build(Options("3"));
  const std::string second = Entries("ZEPRA")["reports"]["FileName"];
  Write(release / "reports" / "top.txt", "top 3");
  publish::Build(Options("4"));
  const std::string third = Entries("ZEPRA")["reports"]["FileName"];
  EXPECT_EQ(Read(history / "AutoUpdateIniS.000004.xml"), Read(server / "AutoUpdateIniS.xml"));
  Write(server / "clientfile" / "stray.zip", "x");
  Write(server / "clientfile" / "o.dll.zip", "named by OTHER");
  for (const std::string& name : {first, second, third}) EXPECT_TRUE(fs::exists(server / "clientfile" / name));

  // Keeping the newest two: the third release's and the second's.
  auto removed = publish::Prune(server.string(), 2);
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, (std::vector<std::string>{".au-publish-history/AutoUpdateIniS.000001.xml",
                                               ".au-publish-history/AutoUpdateIniS.000002.xml", "clientfile/" + first,
                                               "clientfile/stray.zip"}));
  EXPECT_TRUE(fs::exists(server / "clientfile" / second));
  EXPECT_TRUE(fs::exists(server / "clientfile" / third));
  EXPECT_TRUE(fs::exists(server / "clientfile" / "o.dll.zip"));
  EXPECT_EQ(publish::Verify(server.string(), key->PublicPem()).problems, 1);  // o.dll.zip is no zip

  // Nothing is kept but the current manifest.
  EXPECT_EQ(publish::Prune(server.string(), 0),
            (std::vector<std::string>{".au-publish-history/AutoUpdateIniS.000003.xml",
                                      ".au-publish-history/AutoUpdateIniS.000004.xml", "clientfile/" + second}));
  EXPECT_TRUE(publish::Prune(server.string(), 0).empty());

  // A manifest that does not parse stops the pruning before anything goes.
  Write(release / "reports" / "top.txt", "top 4");
  publish::Build(Options("5"));
  Write(history / "AutoUpdateIniS.000005.xml", "<html>");
  const auto before = Snapshot(server);
  EXPECT_THROW(publish::Prune(server.string(), 5), publish::PublishError);
  EXPECT_EQ(Snapshot(server), before);
}

TEST_F(Publish, RolloutOnBuildAndInPlace) {
  auto options = Options("2");
  options.rollout = 20;
  publish::Build(options);
  auto entries = Entries("ZEPRA");
  for (const char* m : {"a.dll", "reports", "报表.dll"}) EXPECT_EQ(entries[m]["Rollout"], "20") << m;
  // The next release: only the changed module gets the new percentage.
  Write(release / "a.dll", "a 2");
  options = Options("3");
  options.rollout = 5;
  publish::Build(options);
  entries = Entries("ZEPRA");
  EXPECT_EQ(entries["a.dll"]["Rollout"], "5");
  EXPECT_EQ(entries["reports"]["Rollout"], "20");
  // Without --rollout a changed module goes to every machine.
  Write(release / "a.dll", "a 3");
  publish::Build(Options("4"));
  EXPECT_EQ(Entries("ZEPRA")["a.dll"].count("Rollout"), 0u);
  EXPECT_EQ(Entries("ZEPRA")["reports"]["Rollout"], "20");

  // In place, one module, signed again with the key.
  const auto changed = publish::SetRollout({server.string(), 50, std::string("REPORTS"), keyPath.string(), 0, {}});
  EXPECT_EQ(changed, (std::vector<std::string>{"ZEPRA/reports"}));
  entries = Entries("ZEPRA");
  EXPECT_EQ(entries["reports"]["Rollout"], "50");
  EXPECT_EQ(entries["a.dll"].count("Rollout"), 0u);
  EXPECT_EQ(Entries("OTHER")["o.dll"].count("Rollout"), 0u);
  const engine::PublisherKeys keys = engine::ParsePublisherKeys(key->PublicPem());
  const std::string manifest = Read(server / "AutoUpdateIniS.xml");
  EXPECT_EQ(engine::SignatureProblem(keys, manifest, Read(server / "AutoUpdateIniS.xml.sig")), "");
  EXPECT_EQ(manifest.rfind("<?xml version=\"1.0\" encoding=\"GB2312\"?>", 0), 0u);
  EXPECT_EQ(Read(server / ".au-publish-history" / "AutoUpdateIniS.000005.xml"), manifest);
  EXPECT_FALSE(fs::exists(server / ".au-publish-staging"));

  // Every entry of every group; an attribute in another letter case is the
  // one changed; without a key the signature goes.
  Write(server / "AutoUpdateIniS.xml",
        "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<data><ZEPRA><a.dll ROLLOUT=\"3\"/></ZEPRA>"
        "<OTHER><o.dll Version=\"7\"/></OTHER></data>");
  EXPECT_EQ(publish::SetRollout({server.string(), 100, {}, {}, 0, {}}).size(), 2u);
  EXPECT_EQ(Entries("ZEPRA")["a.dll"], (std::map<std::string, std::string>{{"ROLLOUT", "100"}}));
  EXPECT_EQ(Entries("OTHER")["o.dll"]["Rollout"], "100");
  EXPECT_FALSE(fs::exists(server / "AutoUpdateIniS.xml.sig"));

  const auto before = Snapshot(server);
  EXPECT_THROW(publish::SetRollout({server.string(), 10, std::string("x.dll"), {}, 0, {}}), publish::PublishError);
  Write(keyPath, "hello");
  EXPECT_THROW(publish::SetRollout({server.string(), 10, {}, keyPath.string(), 0, {}}), publish::PublishError);
  EXPECT_EQ(Snapshot(server), before);
}

TEST_F(Publish, BucketTableAndVerifyShowTheRollout) {
  Write(server / "AutoUpdateIniS.xml",
        "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<data><ZEPRA>"
        "<a.dll Version=\"2\" Rollout=\"50\"/><b.dll Version=\"2\" Rollout=\"half\"/><c.dll Version=\"2\"/>"
        "</ZEPRA></data>");
  // Buckets of a.dll 2: 1 for ...03 and 88 for ...02, as rollout_test.cpp
  // has them from hashlib.
  const std::string in = "11111111-2222-3333-4444-000000000003";
  const std::string out = "11111111-2222-3333-4444-000000000002";
  const std::string b = std::to_string(engine::RolloutBucket(in, "b.dll", "2"));
  const std::string c = std::to_string(engine::RolloutBucket(in, "c.dll", "2"));
  EXPECT_EQ(publish::BucketTable(in, server.string()),
            "ZEPRA/a.dll  版本 2  桶 1  比例 50%  轮到\n"
            "ZEPRA/b.dll  版本 2  桶 " + b + "  比例 100%  轮到（比例“half”无效，按 100% 处理）\n"
            "ZEPRA/c.dll  版本 2  桶 " + c + "  比例 100%  轮到\n");
  const std::string outTable = publish::BucketTable(out, server.string());
  EXPECT_EQ(outTable.substr(0, outTable.find('\n')), "ZEPRA/a.dll  版本 2  桶 88  比例 50%  未轮到");
  EXPECT_THROW(publish::BucketTable(in, (server / "none").string()), publish::PublishError);

  const publish::VerifyReport report = publish::Verify(server.string(), std::nullopt);
  const std::string lines = ::testing::PrintToString(report.lines);
  EXPECT_NE(lines.find("ZEPRA/a.dll（，比例 50%）"), std::string::npos) << lines;
  EXPECT_NE(lines.find("ZEPRA/c.dll（，比例 100%）"), std::string::npos) << lines;
  EXPECT_NE(lines.find("提示  ZEPRA/b.dll：Rollout“half”不是 0 到 100 的整数，客户端按 100% 处理"), std::string::npos)
      << lines;
}

TEST(PublishVersions, SortAfterThePreviousOne) {
  const std::time_t now = 1'800'000'000;
  const std::pair<const char*, const char*> cases[] = {
      {"", "20270115080000"},
      {"1.0.9", "20270115080000"},
      {"20261231235959", "20270115080000"},
      {"9.1", "9.1.20270115080000"},
      {"20270115080000", "20270115080000.20270115080000"},
  };
  for (const auto& [previous, next] : cases) {
    EXPECT_EQ(publish::NextVersion(previous, now), next) << previous;
    EXPECT_TRUE(engine::IsVersionGreater(next, previous));
  }
}

// The private key file is the publisher's alone from the moment it exists,
// and nothing already by its name (a file, a link to one, a link to nowhere)
// is followed or overwritten.
TEST(PublishKeygen, PrivateKeyFileIsNewAndOnlyTheOwners) {
  testing_support::TempDir dir;
  const fs::path folder = dir.path();
  const platform::SigningKey key = platform::SigningKey::Generate();
  const mode_t previous = ::umask(0);  // a permissive umask changes nothing
  key.SavePrivatePem((folder / "new.pem").string());
  ::umask(previous);
  EXPECT_EQ(fs::status(folder / "new.pem").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Read(folder / "new.pem"), key.PrivatePem());

  Write(folder / "target.txt", "not a key");
  fs::create_symlink(folder / "target.txt", folder / "link.pem");
  fs::create_symlink(folder / "nowhere.txt", folder / "dangling.pem");
  Write(folder / "existing.pem", "old");
  for (const char* name : {"link.pem", "dangling.pem", "existing.pem", "new.pem"}) {
    SCOPED_TRACE(name);
    try {
      key.SavePrivatePem((folder / name).string());
      ADD_FAILURE() << "written";
    } catch (const platform::OsError& e) {
      EXPECT_EQ(std::string(e.what()).find("私钥文件“" + (folder / name).string() + "”已存在（或是一个链接），不会覆盖"), 0u);
    }
  }
  EXPECT_EQ(Read(folder / "target.txt"), "not a key");
  EXPECT_FALSE(fs::exists(folder / "nowhere.txt"));
  EXPECT_EQ(Read(folder / "existing.pem"), "old");
}

}  // namespace
