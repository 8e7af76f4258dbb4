/*
 * Drives CommonDefUpload::UploadCurrentDefinition against the test server with zip packages built
 * per test, then reads y5_server_lu, y5_lu_f_lu and files through a ZEPROOT connection to see what
 * was stored. Helpers build the byte blobs, the definition XML and the package entries. The
 * fixture's SetUp gives every prompt to a recording presenter and picks a fresh product number.
 * TearDown deletes the rows of every product number the test used. Fixture methods call Package
 * first, then Upload, then Definition, Features or Files, in that order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "integration/VelmTestServer.h"
#include "platform/FileSystem.h"
#include "platform/ZipArchive.h"
#include "targetdb/CommonDefUpload.h"
#include "targetdb/TargetDbFixture.h"

// The collector definition upload against the test server, with packages
// the tests build: the rows and file bytes found in the root area
// afterwards, and what is left of a refused or failed upload (nothing). Each
// test uploads a product number of its own, so tests may run side by side.
namespace {

// The first 256 bytes run 0 through 255 in order, so every byte value, including the leading zero,
// appears once. Later bytes come from a linear congruential step keyed by seed, taking bits 16 to
// 23. Bytes(20000, 1) and Bytes(300000, 2) therefore share their first 256 bytes and differ after
// that.
std::string Bytes(std::size_t size, unsigned seed) {
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, so the overflow here is defined.
        seed = seed * 1103515245u + 12345u;
        out[i] = static_cast<char>(i < 256 ? i : (seed >> 16) & 0xFF);
    }
    return out;
}

// Only &, < and the double quote are escaped. Apostrophes and > are legal inside a double-quoted
// attribute, so "O'Brien's \"plant\"" becomes O'Brien's &quot;plant&quot;.
std::string XmlAttribute(const std::string& v) {
    std::string out;
    for (char c : v) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

using Values = std::vector<std::pair<std::string, std::string>>;

// The 28 named values of a good definition; quotes and a comment marker in
// the texts would break any statement they were pasted into.
Values GoodDefinition() {
    // The 8 fixed pairs plus 4 per loop pass over 5 passes make 28. The spellings "true", "True",
    // "TRUE" and "false" and the empty captions are what the flag test checks column by column.
    Values v = {{"QUICK_DESC", "O'Brien's \"plant\"; -- collector"},
                {"COLLECTOR_CONTEXT", "SCADA"},
                {"COLLECTOR_TYPE", "CSV"},
                {"COLLECTOR_COM", "x27350.Collector"},
                {"BROWSER_IMPLEMENTED", "true"},
                {"BROWSER_CHM_ARTICLE_ID", "12042"},
                {"COLLECTOR_DATEADJUST_IMPLEMENTED", "True"},
                {"COLLECTOR_DATEADJUST_CAPTION", ""}};
    for (int i = 1; i <= 5; ++i) {
        const std::string n = std::to_string(i);
        // i = 1 gives "true", i = 2 gives "True", and i = 3 to 5 give "false".
        v.push_back({"UD_REQ" + n, i == 1 ? "true" : i == 2 ? "True" : "false"});
        // Only UD_CAPTION3 is empty, and BROWSER_CAPTION2 below is the only empty browser caption;
        // the flag test expects both stored as null.
        v.push_back({"UD_CAPTION" + n, i == 3 ? "" : "User field " + n});
        v.push_back({"BROWSER_REQ" + n, i == 5 ? "TRUE" : "true"});
        v.push_back({"BROWSER_CAPTION" + n, i == 2 ? "" : "Browser 'field' " + n});
    }
    return v;
}

using Feature = std::vector<std::pair<std::string, std::string>>;

// Dropping the last pair, KEY_DESC, leaves the two-value feature used by the rejection cases.
Feature GoodFeature(int i) {
    const std::string n = std::to_string(i);
    return {{"KEYVALUE", "KEY" + n}, {"CURVALUE", "value '" + n + "'"}, {"KEY_DESC", "Feature " + n}};
}

// Attributes are written in vector order with CRLF line ends. All definition values sit on one
// y5_server_lu element, and each feature is a child of y5_lu_f_lu.
std::string DefinitionXml(const Values& values, const std::vector<Feature>& features) {
    std::string xml = "<?xml version=\"1.0\"?>\r\n<definition>\r\n  <y5_server_lu";
    for (const auto& [name, value] : values) xml += "\r\n    " + name + "=\"" + XmlAttribute(value) + "\"";
    xml += "/>\r\n  <y5_lu_f_lu>\r\n";
    for (const Feature& f : features) {
        xml += "    <feature";
        for (const auto& [name, value] : f) xml += " " + name + "=\"" + XmlAttribute(value) + "\"";
        xml += "/>\r\n";
    }
    return xml + "  </y5_lu_f_lu>\r\n</definition>\r\n";
}

// at() finds the column index by name and uses bounds-checked access, so a missing row throws
// instead of reading past the end.
struct Rows {
    DbRows rows;
    std::size_t size() const { return rows.rows.size(); }
    LooseValue at(std::size_t row, const char* column) const {
        return rows.rows.at(row).at(static_cast<std::size_t>(rows.column(column)));
    }
};

// Records each prompt and answers IdOk, so the upload never waits for input and tests can compare
// the exact messages.
struct Boxes : IMessageBoxPresenter {
    int Show(const std::string& prompt, int, const std::optional<std::string>&, const std::optional<std::string>&,
             const std::optional<long>&) override {
        shown.push_back(prompt);
        return MsgBox::IdOk;
    }
    std::vector<std::string> shown;
};

struct DefinitionUploadIntegrationTest : TargetDbFixture, ::testing::Test {
    void SetUp() override {
        // The macro may skip the test before zeproot is set, which is why TearDown checks zeproot
        // for null.
        VELM_SERVER_OR_SKIP(server);
        server->Configure(pw);
        // With silent operation off and boxes as presenter, every prompt the upload raises lands
        // in boxes.shown.
        pw.gMsgBoxHandler.SilentOperation(false);
        pw.gMsgBoxHandler.Presenter(&boxes);
        zeproot = server->Connect("ZEPROOT");
        NewIds();
    }
    void TearDown() override {
        // On failure, the activity lines and the log are printed to help diagnose the run.
        if (HasFailure()) {
            for (const auto& l : activity.lines) std::cerr << l << "\n";
            std::cerr << LogText();
        }
        if (!zeproot) return;
        // products holds every number NewIds handed out, including those of the loop cases. File
        // rows are matched by the "C-" prefix of their directory.
        for (const std::string& c : products) {
            zeproot->Execute("delete from y5_server_lu where lu_id = ?", {c});
            zeproot->Execute("delete from y5_lu_f_lu where lu_id = ?", {c});
            zeproot->Execute("delete from files where dirname like ?", {c + "-%"});
        }
    }

    // A product number of this test alone (lu_id holds 20 characters).
    void NewIds() {
        // The cut to 20 characters fits the number into lu_id.
        C = UniqueFacilityName("P").substr(0, 20);
        products.push_back(C);
    }
    // For example, a number "Pabc" gives "PABC-1033-8.0.3".
    std::string Directory() const { return TextForms::Upper(C + "-" + L + "-" + V); }

    // The package: the good entries, with replacements and additions.
    std::string Package(const std::map<std::string, std::string>& changes = {},
                        const std::vector<std::string>& without = {}) {
        // The collector text carries a leading space and a trailing ",unused", and the locale is
        // quoted. The first test still expects rows under C, L and V, so the upload must trim,
        // split and unquote these.
        std::vector<std::pair<std::string, std::string>> entries = {
            {"collector", " " + C + " ,unused\r\n"},
            {"locale", "\"" + L + "\"\r\n"},
            {"version", V + "\r\n"},
            {"definition.xml", DefinitionXml(GoodDefinition(), {GoodFeature(1), GoodFeature(2), GoodFeature(3)})},
            {"help.chm", helpBytes},
            {"Browser.exe", browserBytes},
        };
        // A name already present has its bytes replaced. Any other name, such as "../evil", is
        // appended as a new entry.
        for (const auto& [name, bytes] : changes) {
            bool replaced = false;
            for (auto& e : entries) {
                if (e.first == name) e.second = bytes, replaced = true;
            }
            if (!replaced) entries.push_back({name, bytes});
        }
        // The counter gives each package its own file, so an earlier package is never overwritten.
        const std::string path = dir.file("package" + std::to_string(++packages) + ".zip");
        ZipWriter w(path);
        for (const auto& [name, bytes] : entries) {
            // Entries named in without are left out of the archive, which is how the missing-entry
            // tests are built.
            if (std::find(without.begin(), without.end(), name) == without.end()) w.Add(name, bytes);
        }
        w.Close();
        return path;
    }

    Rows Definition() {
        return {zeproot->Query("select * from y5_server_lu where lu_id = ? and lu_locale_id = ? and lu_version = ?",
                               {C, L, V})};
    }
    Rows Features() {
        return {zeproot->Query(
            "select keyvalue, curvalue, key_desc from y5_lu_f_lu where lu_id = ? and lu_locale_id = ? and "
            "lu_version = ? order by keyvalue",
            {C, L, V})};
    }
    Rows Files() {
        return {zeproot->Query(
            "select id, dirname, filename, audituser, audittimestamp, filedata from files where dirname like ? "
            "order by filename",
            {C + "-%"})};
    }
    // Nothing of the definition is in the database.
    void ExpectNothingStored() {
        EXPECT_EQ(Definition().size(), 0u);
        EXPECT_EQ(Features().size(), 0u);
        // Matching on lu_id alone also catches feature rows stored under another locale or
        // version.
        EXPECT_EQ(zeproot->Query("select 1 from y5_lu_f_lu where lu_id = ?", {C}).rows.size(), 0u);
        EXPECT_EQ(Files().size(), 0u);
    }
    // Clearing the prompts first means each check sees only the prompts of this one upload. The
    // default factory is passed unchanged.
    CommonDefUpload::Result Upload(const std::string& package, const DbConnectionFactory& factory = {}) {
        boxes.shown.clear();
        return CommonDefUpload::UploadCurrentDefinition(pw, package, factory);
    }

    const VelmTestServer* server = nullptr;
    std::unique_ptr<OdbcConnection> zeproot;
    Boxes boxes;
    std::string C;
    std::string L = "1033";
    std::string V = "8.0.3";
    std::vector<std::string> products;
    int packages = 0;
    const std::string helpBytes = Bytes(20000, 1);
    // A 300000-byte plug-in is far larger than the help file and, like it, starts with a zero
    // byte.
    const std::string browserBytes = Bytes(300000, 2);
};

TEST_F(DefinitionUploadIntegrationTest, AGoodPackageStoresItsDefinitionFeaturesAndFilesOnce) {
    const auto r = Upload(Package());
    // ASSERT stops here and prints the upload's message if nothing was stored.
    ASSERT_EQ(r.outcome, CommonDefUpload::Outcome::Stored) << r.message;
    EXPECT_EQ(r.message, "Upload Successful");
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_NE(std::find(activity.lines.begin(), activity.lines.end(), "Upload Successful"), activity.lines.end());

    // The files, as bytes, under the upper-cased "C-L-V" directory.
    const Rows files = Files();
    // Ordered by filename, BROWSER.EXE comes before HELP.CHM, and that order fixes rows 0 and 1
    // below.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files.at(0, "dirname").toText(), Directory());
    EXPECT_EQ(files.at(0, "filename").toText(), "BROWSER.EXE");
    EXPECT_EQ(files.at(1, "filename").toText(), "HELP.CHM");
    // Comparing whole strings checks every byte, including the embedded zeros.
    EXPECT_TRUE(files.at(0, "filedata").text() == browserBytes) << "the plug-in's bytes differ";
    EXPECT_TRUE(files.at(1, "filedata").text() == helpBytes) << "the help file's bytes differ";
    EXPECT_EQ(files.at(0, "audituser").toText(), "VIA_X27350");
    // The timestamp comes from the fixture's clock, which the later Advance calls move forward.
    EXPECT_EQ(files.at(0, "audittimestamp").toText(), "2024-03-06 09:30:00");

    const Rows d = Definition();
    ASSERT_EQ(d.size(), 1u);
    // The definition row points at the stored files by their id in files.
    EXPECT_EQ(d.at(0, "chm_file_id"), files.at(1, "id"));
    EXPECT_EQ(d.at(0, "browser_plugin_file_id"), files.at(0, "id"));
    EXPECT_EQ(d.at(0, "quick_desc").toText(), "O'Brien's \"plant\"; -- collector");
    EXPECT_EQ(d.at(0, "collector_com").toText(), "x27350.Collector");
    EXPECT_EQ(d.at(0, "browser_chm_article_id").toText(), "12042");
    EXPECT_EQ(d.at(0, "browser_caption3").toText(), "Browser 'field' 3");

    const Rows f = Features();
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f.at(1, "keyvalue").toText(), "KEY2");
    EXPECT_EQ(f.at(1, "curvalue").toText(), "value '2'");
    EXPECT_EQ(f.at(1, "key_desc").toText(), "Feature 2");

    // The entries were unpacked where the upload reads them, and only those.
    const std::string temp = pw.programFolder + "/temp";
    // Entries are unpacked under temp/C/L/V with lower-case names, and definition.xml is unpacked
    // at the temp root.
    EXPECT_EQ(FileSystem::ReadFile(temp + "/" + C + "/" + L + "/" + V + "/browser.exe"), browserBytes);
    EXPECT_TRUE(FileSystem::IsFile(temp + "/definition.xml"));

    // The second upload of the same definition stops before it changes anything.
    clock.Advance(3600);
    const auto again = Upload(Package());
    EXPECT_EQ(again.outcome, CommonDefUpload::Outcome::AlreadyExists);
    EXPECT_EQ(boxes.shown, std::vector<std::string>{"Definition already exists. Operation Aborted."});
    const Rows after = Files();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after.at(0, "id"), files.at(0, "id"));
    EXPECT_EQ(after.at(0, "audittimestamp").toText(), "2024-03-06 09:30:00");
    EXPECT_EQ(Definition().size(), 1u);
    EXPECT_EQ(Features().size(), 3u);
}

TEST_F(DefinitionUploadIntegrationTest, FlagsCompareExactlyButTheDateAdjustmentIgnoresCaseAndEmptyCaptionsDiffer) {
    ASSERT_TRUE(Upload(Package()).stored());
    const Rows d = Definition();
    ASSERT_EQ(d.size(), 1u);
    // A true flag is stored as -1 and anything else as 0.
    const std::vector<std::pair<const char*, int>> flags = {
        {"browser_implemented", -1},       // "true"
        {"ud_req1", -1},                   // "true"
        {"ud_req2", 0},                    // "True": the comparison is exact
        {"ud_req3", 0},                    // "false"
        {"browser_req1", -1},              // "true"
        {"browser_req5", 0},               // "TRUE"
        {"collector_dateadjust_imp", -1},  // "True": compared in lower case
    };
    for (const auto& [column, value] : flags) EXPECT_EQ(d.at(0, column), LooseValue(value)) << column;
    // An empty user or browser caption becomes null.
    EXPECT_TRUE(d.at(0, "ud_caption3").isNull());
    EXPECT_EQ(d.at(0, "ud_caption1").toText(), "User field 1");
    EXPECT_TRUE(d.at(0, "browser_caption2").isNull());
    // An empty date-adjustment caption is stored as an empty text, not null.
    EXPECT_FALSE(d.at(0, "collector_dateadjust_caption").isNull());
    EXPECT_EQ(d.at(0, "collector_dateadjust_caption").toText(), "");
}

TEST_F(DefinitionUploadIntegrationTest, AnIncorrectDefinitionLeavesNoRowsAndNoFiles) {
    // pop_back removes BROWSER_CAPTION5, the last value pushed, leaving 27 values.
    Values missing = GoodDefinition();
    missing.pop_back();
    Values extra = GoodDefinition();
    extra.push_back({"SPARE", "1"});
    Feature twoValues = GoodFeature(3);
    twoValues.pop_back();
    std::string notAFeature = DefinitionXml(GoodDefinition(), {GoodFeature(1)});
    // The option element is inserted just before the closing tag, after one good feature.
    notAFeature.insert(notAFeature.find("</y5_lu_f_lu>"), "<option KEYVALUE=\"a\" CURVALUE=\"b\" KEY_DESC=\"c\"/>");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"27 values", DefinitionXml(missing, {GoodFeature(1)})},
        {"29 values", DefinitionXml(extra, {GoodFeature(1)})},
        {"a feature of 2 values after two good ones",
         DefinitionXml(GoodDefinition(), {GoodFeature(1), GoodFeature(2), twoValues})},
        {"an entry that is no feature", notAFeature},
        {"no XML", "<definition><y5_server_lu"},
        {"no y5_server_lu", "<definition><other/></definition>"},
    };
    for (const auto& [label, xml] : cases) {
        SCOPED_TRACE(label);
        // Each case uses a fresh product number so that the same definition stored by an earlier
        // case cannot mask the result.
        NewIds();
        const auto r = Upload(Package({{"definition.xml", xml}}));
        EXPECT_EQ(r.outcome, CommonDefUpload::Outcome::DefinitionRejected);
        EXPECT_EQ(boxes.shown,
                  std::vector<std::string>{"Could not read XML File. Y5_Server_LU file is in an incorrect state."});
        ExpectNothingStored();
    }
}

TEST_F(DefinitionUploadIntegrationTest, ADatabaseErrorWhileInsertingRemovesWhatWasInserted) {
    // At 300 characters the value exceeds the 255 a column holds, so the insert fails at the
    // database.
    const std::string tooLong(300, 'x');  // the columns hold 255 characters
    Feature longFeature = GoodFeature(3);
    // The third feature's curvalue is too long, so features 1 and 2 are inserted before the
    // failure; ExpectNothingStored then shows that they were removed.
    longFeature[1].second = tooLong;
    Values longDescription = GoodDefinition();
    // Index 0 is QUICK_DESC, so here the definition row's own insert fails.
    longDescription[0].second = tooLong;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"the third feature", DefinitionXml(GoodDefinition(), {GoodFeature(1), GoodFeature(2), longFeature})},
        {"the definition row", DefinitionXml(longDescription, {GoodFeature(1)})},
    };
    for (const auto& [label, xml] : cases) {
        SCOPED_TRACE(label);
        NewIds();
        const auto r = Upload(Package({{"definition.xml", xml}}));
        EXPECT_EQ(r.outcome, CommonDefUpload::Outcome::InsertFailed);
        ASSERT_EQ(boxes.shown.size(), 1u);
        const std::string tail = " Could not insert recordes into y5_lu or y5_lu_f_lu.";
        // The message must end with the fixed tail and contain " - ", which separates the database
        // error from the text.
        EXPECT_TRUE(boxes.shown[0].size() > tail.size() &&
                    boxes.shown[0].compare(boxes.shown[0].size() - tail.size(), tail.size(), tail) == 0)
            << boxes.shown[0];
        EXPECT_NE(boxes.shown[0].find(" - "), std::string::npos) << boxes.shown[0];
        ExpectNothingStored();
    }
}

TEST_F(DefinitionUploadIntegrationTest, ADefinitionRegisteredMeanwhileByAnotherIsLeftAlone) {
    // Another upload registers the same definition between this one's check
    // and its insert (here: while this one stores its plug-in).
    int connections = 0;
    // The factory counts the connections the upload asks for. On the third it stores a competing
    // definition and one feature directly through zeproot, then hands back a fresh connection.
    const auto r = Upload(Package(), [&]() -> std::unique_ptr<DbConnection> {
        if (++connections == 3) {
            zeproot->Execute(
                "insert into y5_server_lu (lu_id, lu_version, lu_locale_id, quick_desc) values (?, ?, ?, 'other')",
                {C, V, L});
            zeproot->Execute(
                "insert into y5_lu_f_lu (lu_id, lu_version, lu_locale_id, keyvalue) values (?, ?, ?, "
                "'OTHER')",
                {C, V, L});
        }
        return std::make_unique<OdbcConnection>();
    });
    // The upload fails, and the other rows survive untouched. Files reads zero rows, so no file
    // row under the number is left either.
    EXPECT_EQ(r.outcome, CommonDefUpload::Outcome::InsertFailed);
    const Rows d = Definition();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d.at(0, "quick_desc").toText(), "other");
    ASSERT_EQ(Features().size(), 1u);
    EXPECT_EQ(Features().at(0, "keyvalue").toText(), "OTHER");
    EXPECT_EQ(Files().size(), 0u);
}

TEST_F(DefinitionUploadIntegrationTest, EntriesAndIdsThatPointOutsideTheTemporaryFolderAreRefused) {
    const std::string temp = pw.programFolder + "/temp";
    // An entry that climbs out of the temporary folder fails extraction. The message starts with
    // the UnsafeEntryName code and " - ", and no file appears outside.
    const auto evil = Upload(Package({{"../evil", "owned"}}));
    EXPECT_EQ(evil.outcome, CommonDefUpload::Outcome::ExtractFailed);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].rfind(std::to_string(ZipErrors::UnsafeEntryName) + " - ", 0), 0u) << boxes.shown[0];
    EXPECT_NE(boxes.shown[0].find(" Could not extract files to " + temp), std::string::npos) << boxes.shown[0];
    EXPECT_FALSE(FileSystem::IsFile(pw.programFolder + "/evil"));
    EXPECT_FALSE(FileSystem::IsFile(dir.file("evil")));
    ExpectNothingStored();

    // The product number names a folder: one that climbs out is refused.
    const auto climbing = Upload(Package({{"collector", "../../outside\r\n"}}));
    EXPECT_EQ(climbing.outcome, CommonDefUpload::Outcome::IdFilesUnreadable);
    EXPECT_EQ(boxes.shown, std::vector<std::string>{
                               "There was an error Reading the collector, locale, or version definition files. "});
    EXPECT_FALSE(std::filesystem::exists(pw.programFolder + "/outside"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("outside")));
    ExpectNothingStored();
}

TEST_F(DefinitionUploadIntegrationTest, MissingEntriesStopTheUploadBeforeAnythingIsStored) {
    // A missing version entry fails extraction, and the message names the entry in quotes.
    const auto noVersion = Upload(Package({}, {"version"}));
    EXPECT_EQ(noVersion.outcome, CommonDefUpload::Outcome::ExtractFailed);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].find("'version'"), std::string::npos) << boxes.shown[0];

    // boxes.shown holds one prompt again because Upload clears it. The message names the
    // temp/C/L/V folder the entries would go to.
    const auto noHelp = Upload(Package({}, {"help.chm"}));
    EXPECT_EQ(noHelp.outcome, CommonDefUpload::Outcome::ExtractFailed);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].find(" Could not extract files to " + pw.programFolder + "/temp/" + C + "/" + L + "/" + V),
              std::string::npos)
        << boxes.shown[0];
    ExpectNothingStored();
}

TEST_F(DefinitionUploadIntegrationTest, StoringAFileAgainReplacesItsRowAndKeepsItsId) {
    WriteText(dir.file("first.bin"), Bytes(100, 3));
    std::string first;
    // BlobPutFile hands back the new row's id as text; "-1" means nothing was stored.
    ASSERT_TRUE(BlobPutFile(pw, dir.file("first.bin"), C + "-dir", "Notes.Bin", first));
    EXPECT_NE(first, "-1");

    clock.Advance(60);
    pw.gLastAuditUser = "OPERATOR";
    const std::string replacement = Bytes(12000, 4);
    WriteText(dir.file("second.bin"), replacement);
    std::string second;
    // The directory and file name differ only in case, yet the same id comes back, so the lookup
    // ignores case. The row is rewritten with upper-cased names, the new bytes, the current audit
    // user and the clock 60 seconds later.
    ASSERT_TRUE(BlobPutFile(pw, dir.file("second.bin"), TextForms::Upper(C) + "-DIR", "notes.bin", second));
    EXPECT_EQ(second, first);

    const Rows f = Files();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f.at(0, "id").toText(), first);
    EXPECT_EQ(f.at(0, "dirname").toText(), TextForms::Upper(C) + "-DIR");
    EXPECT_EQ(f.at(0, "filename").toText(), "NOTES.BIN");
    EXPECT_TRUE(f.at(0, "filedata").text() == replacement);
    EXPECT_EQ(f.at(0, "audituser").toText(), "OPERATOR");
    EXPECT_EQ(f.at(0, "audittimestamp").toText(), "2024-03-06 09:31:00");

    std::string none;
    // A file that does not exist is not stored, yields "-1", and raises no prompt.
    EXPECT_FALSE(BlobPutFile(pw, dir.file("missing.bin"), C + "-dir", "missing.bin", none));
    EXPECT_EQ(none, "-1");
    EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
