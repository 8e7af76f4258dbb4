#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>

#include "app/DemoHome.h"
#include "base/TextForms.h"

// A configured value of any length (a hand-edited x27350.xml, a value pasted
// by mistake) reaches standard output, standard error and the session log
// only as an excerpt: a message quotes its start and tells its length, and
// no message is repeated with it whole.
namespace {
namespace fs = std::filesystem;

// The longest run of `c` in `text`.
std::size_t LongestRun(const std::string& text, char c) {
    std::size_t longest = 0, run = 0;
    for (const char ch : text) {
        run = ch == c ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

std::string LogText(const DemoHome& home) {
    std::string text;
    for (const auto& e : fs::directory_iterator(home.dir.file("log"))) text += ReadText(e.path());
    return text;
}

// Gives the key whose element is named `leaf` the value `value`, as an
// editor of the file would.
void HandEdit(const std::string& file, const std::string& leaf, const std::string& value) {
    std::string xml = ReadText(file);
    const std::regex element("<" + leaf + "\\s*/>|<" + leaf + ">[^<]*</" + leaf + ">");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(xml, m, element)) << leaf;
    xml.replace(static_cast<std::size_t>(m.position(0)), static_cast<std::size_t>(m.length(0)),
                "<" + leaf + ">" + value + "</" + leaf + ">");
    WriteText(file, xml);
}

TEST(CliLongValue, MessagesQuoteAnExcerptOfIt) {
    const std::string value(1'000'000, '7');
    const std::vector<std::string> import = {"import", "--from", "2024-03-04 00:00", "--to", "2024-03-04 01:00"};
    struct Case {
        const char* leaf;
        std::vector<std::string> command;
        std::size_t longest;    // the most of the value one message may quote
        const char* says;       // a message that quotes it
        bool printsIt = false;  // the command's output is the value itself
    } cases[] = {
        // Values quoted as values: their excerpt.
        {"Y5_INDIRECT_TYPE", import, TextForms::kExcerptLength, "1000000 characters)'; it must be TRUE or FALSE"},
        {"INSTANCE_SERVICE_NAME", {"status"}, TextForms::kExcerptLength, "1000000 characters)"},
        {"CSV_OUTPUT",
         {"config", "CSV\\CSV_OUTPUT"},
         TextForms::kExcerptLength,
         "1000000 characters)', which the program reads as NO",
         true},
        {"KORVANVELM_CONNECTION_TIMEOUT", import, TextForms::kExcerptLength, ""},
        // Values that make paths: no more than the longest path there can be.
        {"CSV_OUT_PATH", import, TextForms::kPathExcerptLength, "characters) is not open"},
        {"CSV_OUT_FILENAME", import, TextForms::kPathExcerptLength, "characters) is not open"},
        {"CSV_IN_PATH", import, TextForms::kPathExcerptLength, "characters)' Does not exist!"},
        {"CSV_IN_FILENAME", import, TextForms::kPathExcerptLength, "characters)' Does not exist!"},
        {"SOURCE_DATA_PATH", import, TextForms::kPathExcerptLength, "characters) cannot be reached"},
        {"METRICS_FOLDER", import, TextForms::kPathExcerptLength, "characters) was not written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leaf);
        DemoHome home;
        ASSERT_EQ(home.configured.exitCode, 0) << home.configured.err;
        // The configuration is written into the session log at this verbosity.
        ASSERT_EQ(home.Config({"OPTIONS\\LOG_VERBOSITY=2"}).exitCode, 0);
        HandEdit(home.dir.file("x27350.xml"), c.leaf, value);
        const CliResult r = home.Cli(c.command);
        const std::string log = LogText(home);
        EXPECT_EQ(r.out, c.printsIt ? value + "\n" : r.out);
        const std::string out = c.printsIt ? std::string() : r.out;
        for (const auto& [name, text] : {std::pair<const char*, const std::string&>{"standard output", out},
                                         {"standard error", r.err},
                                         {"session log", log}}) {
            // Not quoted whole, nor in more than an excerpt at a time.
            EXPECT_LE(LongestRun(text, '7'), c.longest) << name;
            EXPECT_LT(std::count(text.begin(), text.end(), '7'), 100'000) << name;
        }
        EXPECT_NE((r.out + r.err + log).find(c.says), std::string::npos) << r.out.substr(0, 2000) << r.err;
    }
}

// `config KEY=VALUE` refuses a value that breaks the key's rule, quoting it:
// an excerpt of a long one, with its length.
TEST(CliLongValue, ARefusedAssignmentQuotesAnExcerpt) {
    TempDir home;
    const std::string value(100'000, '7');
    const CliResult r = RunCliProcess({"--home", home.path(), "config", "OPTIONS\\KEEP_LOGS_FOR=" + value});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("Refused OPTIONS\\KEEP_LOGS_FOR='" + std::string(TextForms::kExcerptLength, '7') +
                         "... (100000 characters)': "),
              std::string::npos)
        << r.err.substr(0, 1000);
    EXPECT_LT(r.err.size(), 1000u);
}

}  // namespace
