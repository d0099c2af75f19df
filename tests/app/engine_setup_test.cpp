#include "engine/server_address.h"
#include "engine/update_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>

#include "http/capped_string_sink.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/private_folder.h"
#include "support/app/user_run_fixture.h"
#include "support/engine/signing_vectors.h"
#include "xml/xml_document.h"

namespace {
using EngineTest = app_testing::UserRunTest;
using engine_testing::kConfigName;
using engine_testing::kServer;

const char* kTemplate = "<?xml version=\"1.0\" encoding=\"GB2312\"?><data><DataSource ServerURL=\"http://b/\"/></data>";
const char* kManifest = "<data><ZEPRA><a.dll Version=\"1\"/></ZEPRA></data>";

class EngineSetUp : public EngineTest {};

TEST_F(EngineSetUp, FirstRunFetchesAndSavesTheTemplate) {
  for (const std::string server : {"http://10.0.0.5:8080/upd/", "http://10.0.0.5:8080/upd"}) {
    SCOPED_TRACE(server);
    platform::RemoveFile(AppPath(kConfigName));
    web.requested.clear();
    web.Serve("http://10.0.0.5:8080/upd/AutoUpdateIniC.xml", kTemplate);
    web.Serve("http://10.0.0.5:8080/upd/AutoUpdateIniS.xml", kManifest);
    auto engine = MakeEngine(server);
    EXPECT_EQ(web.requested, (std::vector<std::string>{"http://10.0.0.5:8080/upd/AutoUpdateIniC.xml",
                                                        "http://10.0.0.5:8080/upd/AutoUpdateIniS.xml"}));
    EXPECT_TRUE(box.exists(AppFile(kConfigName)));
    ASSERT_TRUE(engine->config() && engine->config()->documentElement());
    ASSERT_TRUE(engine->manifest() && engine->manifest()->documentElement());
    EXPECT_EQ(engine->serverUrl(), server);  // the given address wins over DataSource
    EXPECT_EQ(engine->configPath(), AppPath(kConfigName));
    EXPECT_TRUE(messages.shown.empty());
  }
}

TEST_F(EngineSetUp, FoldersAndFlags) {
  registry.values[{platform::RegistryRoot::LocalMachine, "Software\\Borland\\BLW32", "BLAPIPATH"}] = "C:\\BDE";
  auto engine = MakeEngine("");
  EXPECT_EQ(engine->folders().app, box.programFolder());
  EXPECT_EQ(engine->configDir(), box.programFolder());
  EXPECT_EQ(engine->folders().system, platform::SystemDirectory() + "\\");
  EXPECT_EQ(engine->folders().windows, platform::WindowsDirectory() + "\\");
  EXPECT_TRUE(engine->hasDatabaseEngine());
  EXPECT_TRUE(engine->updates().empty());
  EXPECT_EQ(engine->folders().staging, PrivatePath("staging\\"));
  EXPECT_TRUE(platform::DirectoryExists(engine->folders().staging));
}

// Where publisher keys are configured, the template decides the shortcut and
// what counts as installed only when it is signed; otherwise the run starts
// from an empty configuration and the trace says why.
TEST_F(EngineSetUp, WithPublisherKeysOnlyASignedTemplateIsUsed) {
  const std::string templateUrl = std::string(kServer) + "AutoUpdateIniC.xml";
  const std::string evil = R"(<?xml version="1.0" encoding="GB2312"?><data><ZEPRA mainfile="C:\tools\evil.exe"/></data>)";
  const std::string signature = testing_support::FromHex(testing_support::kSignedManifestSignatureHex);
  struct Case {
    bool keys;
    std::string served;
    std::optional<std::string> signature;
    bool evilKept;
    std::string trace;  // "": no line
  };
  const Case cases[] = {
      {false, evil, std::nullopt, true, ""},
      {true, testing_support::kSignedManifest, signature, false, "已校验"},
      {true, evil, std::nullopt, false, "未通过：签名文件缺失或无法读取；改用空白配置"},
      {true, evil, signature, false, "未通过：签名与更新说明不符，或不是由本机信任的发布者签署；改用空白配置"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    platform::RemoveFile(AppPath(kConfigName));
    platform::RemoveFile(AppPath("debug.ini"));
    registry.values.clear();
    if (c.keys) {
      registry.values[{platform::RegistryRoot::LocalMachine, "SOFTWARE\\ZEPRA\\AutoUpdate", "PublisherKeys"}] =
          testing_support::kKey1;
    }
    web.Serve(templateUrl, c.served);
    web.Serve(templateUrl + ".sig", c.signature ? *c.signature : "<html><body>404 Not Found</body></html>");
    const auto engine = MakeEngine();
    const std::string saved = platform::ReadWholeFile(AppPath(kConfigName)).value_or("<none>");
    EXPECT_EQ(saved.find("evil.exe") != std::string::npos, c.evilKept) << saved;
    EXPECT_NE(saved.find("<data"), std::string::npos) << saved;
    ASSERT_TRUE(engine->config() && engine->config()->documentElement());
    const std::string debug = platform::ReadWholeFile(AppPath("debug.ini")).value_or("");
    EXPECT_EQ(debug.find(platform::Utf8ToAnsi("配置模板签名=" + c.trace + "\r\n")) != std::string::npos, c.keys);
  }
}

TEST_F(EngineSetUp, LocalConfigurationIsUsedAndNotWritten) {
  UseLocalConfig(kTemplate);
  web.Serve(std::string(kServer) + "AutoUpdateIniS.xml", kManifest);
  auto engine = MakeEngine();
  EXPECT_EQ(web.requested, std::vector<std::string>{std::string(kServer) + "AutoUpdateIniS.xml"});
  EXPECT_EQ(ReadAppFile(kConfigName), kTemplate);
}

TEST_F(EngineSetUp, AddressFromDataSourceWhenNoneGiven) {
  WriteAppFile("__AutoUpdateIniC.xml", kTemplate);
  web.Serve("http://b/AutoUpdateIniS.xml", kManifest);
  auto engine = MakeEngine("");
  EXPECT_EQ(engine->serverUrl(), "http://b/");
  EXPECT_EQ(web.requested, std::vector<std::string>{"http://b/AutoUpdateIniS.xml"});
  EXPECT_TRUE(engine->manifest());
  // The installation records into the file that was read.
  EXPECT_EQ(engine->configPath(), AppPath("__AutoUpdateIniC.xml"));
}

TEST_F(EngineSetUp, AddressesThatWouldMakeTheConfigurationNameAPathAreRefused) {
  // Given at start, or found in data/DataSource: a box, nothing fetched,
  // nothing written.
  const std::string refused = "http://..\\..\\x:1/";
  for (const bool fromDataSource : {false, true}) {
    SCOPED_TRACE(fromDataSource);
    messages.shown.clear();
    web.requested.clear();
    const std::string config = "<data><DataSource ServerURL=\"" + refused + "\"/></data>";
    if (fromDataSource) WriteAppFile("__AutoUpdateIniC.xml", config);
    auto engine = MakeEngine(fromDataSource ? "" : refused);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "服务器地址“" + refused +
                                          "”无效：其中的主机名或端口含有路径分隔符、冒号或文件名中不允许的字符，"
                                          "不能用来命名客户端配置文件。");
    EXPECT_TRUE(web.requested.empty());
    EXPECT_FALSE(engine->manifest());
    EXPECT_FALSE(engine->CheckForUpdates("ZEPRA"));
  }
  EXPECT_FALSE(box.exists("x"));
  EXPECT_FALSE(box.exists("Client\\..\\x"));
}

TEST_F(EngineSetUp, NoAddressAndNoFileFetchesNothing) {
  auto engine = MakeEngine("");
  EXPECT_TRUE(web.requested.empty());
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_FALSE(engine->config());
  EXPECT_FALSE(engine->manifest());
  EXPECT_EQ(engine->serverUrl(), "");
  EXPECT_FALSE(engine->CheckForUpdates("ZEPRA"));
}

TEST_F(EngineSetUp, UnreachableServerShowsOneBoxAndStillConstructs) {
  web.Unreachable(12029);
  auto engine = MakeEngine();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "请求后台数据时出现异常。\r\n函数：InternetOpenUrl() 错误代码: 12029");
  EXPECT_EQ(messages.shown[0].flags, platform::MbOk);
  EXPECT_EQ(web.requested.size(), 1u);  // the manifest is not asked for after the failure
  EXPECT_FALSE(engine->config());
  EXPECT_FALSE(engine->manifest());
  EXPECT_FALSE(engine->CheckForUpdates("ZEPRA"));
}

TEST_F(EngineSetUp, ManifestFailureOrEmptyAnswer) {
  UseLocalConfig(kTemplate);
  web.Fail(std::string(kServer) + "AutoUpdateIniS.xml", 12002);
  auto failed = MakeEngine();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find("12002"), std::string::npos);
  EXPECT_TRUE(failed->config());
  EXPECT_FALSE(failed->manifest());

  messages.shown.clear();
  web.Serve(std::string(kServer) + "AutoUpdateIniS.xml", "");
  auto empty = MakeEngine();
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_FALSE(empty->manifest());
}

// The small documents are read into memory: one larger than the cap is
// refused with a box naming it, and the run goes on as with no manifest.
TEST_F(EngineSetUp, DocumentsAboveTheCapAreRefused) {
  const std::string huge = "<data>" + std::string(http::kSmallDocumentCap, ' ') + "</data>";
  const std::string tooLarge = "服务器上的文件“AutoUpdateIniS.xml”超过 16 MB，不予读取。";
  UseLocalConfig(kTemplate);
  web.Serve(std::string(kServer) + "AutoUpdateIniS.xml", huge);
  auto refused = MakeEngine();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, tooLarge);
  EXPECT_EQ(messages.shown[0].caption, "AutoUpdate");
  EXPECT_TRUE(refused->config());
  EXPECT_FALSE(refused->manifest());

  messages.shown.clear();
  web.Serve(std::string(kServer) + "AutoUpdateIniS.xml", std::string(kManifest).append(http::kSmallDocumentCap - std::strlen(kManifest), ' '));
  auto atTheCap = MakeEngine();
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_TRUE(atTheCap->manifest());
}

TEST_F(EngineSetUp, ErrorPageIsNotSavedAsConfiguration) {
  // An HTML error page, and a well-formed document with another root.
  for (const char* page : {"<html><body><h1>404 Not Found</h1></body></html>", "<html><body>x</body></html>",
                           "not xml at all"}) {
    SCOPED_TRACE(page);
    web.Serve(std::string(kServer) + "AutoUpdateIniC.xml", page);
    web.Serve(std::string(kServer) + "AutoUpdateIniS.xml", kManifest);
    auto engine = MakeEngine();
    EXPECT_FALSE(box.exists(AppFile(kConfigName)));
    EXPECT_FALSE(engine->config());
    EXPECT_TRUE(engine->manifest());  // set-up goes on
    EXPECT_TRUE(messages.shown.empty());
  }
}

TEST_F(EngineSetUp, TemplateThatCannotBeSavedIsReported) {
  web.Serve(std::string(kServer) + "AutoUpdateIniC.xml", kTemplate);
  web.Serve(std::string(kServer) + "AutoUpdateIniS.xml", kManifest);
  box.mkdirs(AppFile(kConfigName));  // a folder where the file should go
  // debug.ini still works; saving the configuration does not.
  auto engine = MakeEngine();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_TRUE(engine->config());
  EXPECT_FALSE(engine->manifest());  // the manifest is not fetched after the failure
}

TEST_F(EngineSetUp, UnwritableTraceFileStopsSetUp) {
  // A program in a folder that does not exist cannot have its trace file.
  const std::string gone = box.path("gone\\AutoUpdate.exe");
  const engine::TraceFile goneTrace(gone);
  const engine::Services elsewhere{notices, processes, registry, shell, web, goneTrace, gone,
                                   services.programData};
  auto engine = SetUp(std::make_unique<engine::UpdateEngine>(kServer, elsewhere));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Unable to write to " + box.path("gone\\debug.ini"));
  EXPECT_TRUE(web.requested.empty());
  EXPECT_FALSE(engine->config());
  EXPECT_FALSE(engine->manifest());
}

// With publisher keys configured, the manifest is used only when its
// signature is one of theirs over exactly its bytes; otherwise the run goes
// on as with no manifest, after a box.
TEST_F(EngineSetUp, SignedManifests) {
  using testing_support::FromHex;
  const std::string manifestUrl = std::string(kServer) + "AutoUpdateIniS.xml";
  const std::string signatureUrl = manifestUrl + ".sig";
  const std::string signature = FromHex(testing_support::kSignedManifestSignatureHex);
  std::string changed = testing_support::kSignedManifest;
  changed[40] = 'X';
  struct Case {
    std::string keys;  // the registry value; "" when none
    std::string manifest;
    std::optional<std::string> signature;  // nullopt: the server has none (404 page)
    std::string trace;                     // the trace file's record
    bool used;
  };
  const Case cases[] = {
      // Without keys nothing is checked, and the trace has no line for it.
      {"", testing_support::kSignedManifest, std::nullopt, "", true},
      {" \r\n", testing_support::kSignedManifest, std::nullopt, "", true},
      {testing_support::kKey1, testing_support::kSignedManifest, signature, "已校验", true},
      {testing_support::kKey2 + testing_support::kKey1OneLine, testing_support::kSignedManifest, signature, "已校验",
       true},
      {testing_support::kKey1, testing_support::kSignedManifest, std::nullopt, "未通过：签名文件缺失或无法读取", false},
      {testing_support::kKey1, changed, signature, "未通过：签名与更新说明不符，或不是由本机信任的发布者签署", false},
      {testing_support::kKey2, testing_support::kSignedManifest, signature,
       "未通过：签名与更新说明不符，或不是由本机信任的发布者签署", false},
      {testing_support::kP384, testing_support::kSignedManifest, signature, "未通过：本机配置的发布者公钥无效", false},
  };
  UseLocalConfig(kTemplate);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    messages.shown.clear();
    web.requested.clear();
    registry.values.clear();
    if (!c.keys.empty()) {
      registry.values[{platform::RegistryRoot::LocalMachine, "SOFTWARE\\ZEPRA\\AutoUpdate", "PublisherKeys"}] = c.keys;
    }
    web.Serve(manifestUrl, c.manifest);
    web.Serve(signatureUrl, c.signature ? *c.signature : "<html><body>404 Not Found</body></html>");
    auto engine = MakeEngine();
    // A signature that does not match is read once more, with the manifest.
    std::vector<std::string> expected{manifestUrl};
    if (!c.trace.empty()) expected.push_back(signatureUrl);
    if (c.trace.find("签名与更新说明不符") != std::string::npos) expected.insert(expected.end(), {manifestUrl, signatureUrl});
    EXPECT_EQ(web.requested, expected);
    const std::string line = platform::Utf8ToAnsi("清单签名=" + c.trace + "\r\n");
    EXPECT_EQ(ReadAppFile("debug.ini").find(c.trace.empty() ? platform::Utf8ToAnsi("清单签名") : line) != std::string::npos,
              !c.trace.empty());
    EXPECT_EQ(engine->manifest() != nullptr, c.used);
    ASSERT_EQ(messages.shown.size(), c.used ? 0u : 1u);
    if (!c.used) {
      EXPECT_EQ(messages.shown[0].text, "更新说明（AutoUpdateIniS.xml）没有可信发布者的有效签名：" +
                                            c.trace.substr(std::string("未通过：").size()) +
                                            "。\r\n为安全起见，本次不安装任何更新。");
    }
  }
}

// Set-up traces how it read the server address, in this order, and does so
// before an address that names no plain file is refused.
TEST_F(EngineSetUp, TracesTheAddressLookUpInOrder) {
  struct Case {
    std::string address, host, port, configName;  // configName: "" when refused
  };
  const Case cases[] = {{"http://one:1/", "one", "1", "one_1_AutoUpdateIniC.xml"}, {"http://h:1:2/p", "h", "1:2", ""}};
  for (const auto& [address, host, port, configName] : cases) {
    SCOPED_TRACE(address);
    platform::RemoveFile(AppPath("debug.ini"));
    messages.shown.clear();
    if (!configName.empty()) WriteAppFile(configName, kTemplate);
    const auto engine = MakeEngine(address);
    const std::string lookUp = platform::Utf8ToAnsi("[debug]\r\n取IP-url=" + address + "\r\n取IP=" + host +
                                                    "\r\n取端口-url=" + address + "\r\n取端口=" + port +
                                                    "\r\nhost=" + host + "\r\nport=" + port + "\r\n");
    EXPECT_EQ(ReadAppFile("debug.ini").substr(0, lookUp.size()), lookUp);
    EXPECT_EQ(messages.shown.size(), configName.empty() ? 1u : 0u);
  }
}

// Constructing an engine only keeps its inputs: set-up is a step of its own,
// and what it could not do comes back to the caller, who decides what the
// user sees.
TEST_F(EngineSetUp, SetUpIsAStepOfItsOwnAndReturnsWhatFailed) {
  registry.values[{platform::RegistryRoot::LocalMachine, "SOFTWARE\\ZEPRA\\AutoUpdate", "PublisherKeys"}] =
      testing_support::kKey1;
  UseLocalConfig(kTemplate);
  ServeManifest(testing_support::kSignedManifest);
  struct Case {
    const char* what;
    std::string address;
    std::function<void()> arrange;
    engine::SetUpFailure::Kind kind;
    std::string detail, file;
  };
  const Case cases[] = {
      {"unusable address", "http://CON:1/", [] {}, engine::SetUpFailure::Kind::UnusableAddress, "http://CON:1/", ""},
      {"unsigned", kServer, [] {}, engine::SetUpFailure::Kind::UnsignedManifest, "签名文件缺失或无法读取", "AutoUpdateIniS.xml"},
      {"unreachable", kServer, [&] { web.Unreachable(12029); }, engine::SetUpFailure::Kind::Error,
       "请求后台数据时出现异常。\r\n函数：InternetOpenUrl() 错误代码: 12029", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    engine::UpdateEngine engine(c.address, services);
    EXPECT_TRUE(web.requested.empty());
    EXPECT_FALSE(box.exists("ProgramData\\ZEPRA"));
    const std::optional<engine::SetUpFailure> failure = engine.SetUp();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, c.kind);
    EXPECT_EQ(failure->detail, c.detail);
    EXPECT_EQ(failure->file, c.file);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(box.exists("ProgramData\\ZEPRA\\AutoUpdate\\staging"));
    platform::RemoveFolderTree(box.path("ProgramData\\ZEPRA"));
    web.requested.clear();
  }
}

// Publishing replaces the signature, then the manifest: a run that read the
// old manifest and then the new signature reads both again and uses them.
TEST_F(EngineSetUp, AManifestReplacedWhileItsSignatureIsReadIsReadAgain) {
  const std::string manifestUrl = std::string(kServer) + "AutoUpdateIniS.xml";
  const std::string signatureUrl = manifestUrl + ".sig";
  registry.values[{platform::RegistryRoot::LocalMachine, "SOFTWARE\\ZEPRA\\AutoUpdate", "PublisherKeys"}] =
      testing_support::kKey1;
  UseLocalConfig(kTemplate);
  web.Serve(manifestUrl, "<?xml version=\"1.0\"?><data><OLD/></data>");
  web.Serve(signatureUrl, testing_support::FromHex(testing_support::kSignedManifestSignatureHex));
  web.onRequest = [&](const std::string& url) {
    if (url == signatureUrl) web.Serve(manifestUrl, testing_support::kSignedManifest);
  };
  auto engine = MakeEngine();
  EXPECT_EQ(web.requested, (std::vector<std::string>{manifestUrl, signatureUrl, manifestUrl, signatureUrl}));
  EXPECT_NE(engine->manifest(), nullptr);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_NE(ReadAppFile("debug.ini").find(platform::Utf8ToAnsi("清单签名=已校验\r\n")), std::string::npos);
}

// A web page may name any server: one never used on this machine is used
// only when the user says yes; no means nothing is fetched and the engine
// refuses the server, naming the host it would have contacted.
TEST_F(EngineSetUp, AServerFromAWebPageIsAskedForOnFirstUse) {
  const std::string question =
      "网页要求从更新服务器“10.0.0.5:8080”下载并安装程序，本机以前从未使用过这台服务器。\r\n\r\n"
      "只有在您信任这台服务器时才选择“是”。是否继续？";
  web.Serve(std::string(kServer) + "AutoUpdateIniC.xml", kTemplate);
  ServeManifest(kManifest);
  for (const int answer : {platform::IdNo, platform::IdYes}) {
    SCOPED_TRACE(answer);
    platform::RemoveFile(AppPath(kConfigName));
    messages.shown.clear();
    web.requested.clear();
    messages.answer = answer;
    std::unique_ptr<engine::UpdateEngine> engine;
    try {
      engine = MakeEngine(kServer, engine::NewServer::AskFirst);
    } catch (const engine::ServerRefused& e) {
      EXPECT_EQ(e.reason(), engine::ServerRefused::Reason::Declined);
      EXPECT_EQ(e.address(), kServer);
    }
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, question);
    EXPECT_EQ(messages.shown[0].caption, "AutoUpdate");
    EXPECT_EQ(messages.shown[0].flags, platform::MbYesNo | platform::MbIconQuestion | platform::MbDefaultButton2);
    EXPECT_EQ(web.requested.size(), answer == platform::IdYes ? 2u : 0u);
    EXPECT_EQ(engine != nullptr, answer == platform::IdYes);
    EXPECT_EQ(platform::FileExists(AppPath(kConfigName)), answer == platform::IdYes);
  }
  // Known now (its configuration is here), or named by the client program: no question.
  messages.shown.clear();
  MakeEngine(kServer, engine::NewServer::AskFirst);
  platform::RemoveFile(AppPath(kConfigName));
  MakeEngine();
  EXPECT_TRUE(messages.shown.empty());
}

// With publisher keys configured only a manifest one of them signed is used,
// whatever server it comes from: nobody is asked.
TEST_F(EngineSetUp, AServerFromAWebPageIsNotAskedForWithPublisherKeys) {
  registry.values[{platform::RegistryRoot::LocalMachine, "SOFTWARE\\ZEPRA\\AutoUpdate", "PublisherKeys"}] =
      testing_support::kKey1;
  web.Serve(std::string(kServer) + "AutoUpdateIniC.xml", kTemplate);
  ServeManifest(testing_support::kSignedManifest);
  web.Serve(std::string(kServer) + "AutoUpdateIniS.xml.sig",
            testing_support::FromHex(testing_support::kSignedManifestSignatureHex));
  messages.answer = platform::IdNo;
  const auto engine = MakeEngine(kServer, engine::NewServer::AskFirst);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_TRUE(platform::FileExists(AppPath(kConfigName)));
  EXPECT_NE(engine->manifest(), nullptr);
}

// An address a web page gave that could name another host than the one shown
// is refused before any question or request.
TEST_F(EngineSetUp, AnUnclearAddressFromAWebPageIsRefusedAtOnce) {
  for (const char* address : {"http://erp.corp:80@evil.example/", "http://10.0.0.5:8080%2F@evil/",
                              "http://evil\\10.0.0.5:8080/", "http://10.0.0.5:80a/", "http://服务器:80/"}) {
    SCOPED_TRACE(address);
    try {
      MakeEngine(address, engine::NewServer::AskFirst);
      ADD_FAILURE() << "not refused";
    } catch (const engine::ServerRefused& e) {
      EXPECT_EQ(e.reason(), engine::ServerRefused::Reason::UnclearAddress);
      EXPECT_EQ(e.address(), address);
    }
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(web.requested.empty());
  }
  // The client program's own addresses are not held to the web page's rules.
  MakeEngine("http://服务器:80/");
  EXPECT_FALSE(web.requested.empty());
}

}  // namespace
