#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "samples/sample_opening.h"
#include "shell/program_run.h"
#include "shell/run_options.h"
#include "shell/usage.h"

namespace vr {
namespace {

std::string readme() {
    std::ifstream in(VOREN_README);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The words of a shell line as the shell splits them: blanks apart, double quotes kept together,
// `$out` as a folder, and a comment cut off.
std::vector<std::string> shell_words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && c == '#') {
            break;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any) words.push_back(word);
    for (std::string& w : words)
        for (auto at = w.find("$out"); at != std::string::npos; at = w.find("$out")) w.replace(at, 4, "/tmp/out");
    return words;
}

// Every example command of the guide is one the program takes as it stands.
TEST(Readme, EveryExampleCommandParses) {
    std::istringstream lines(readme());
    std::size_t examples = 0;
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("scripts/run ")) continue;
        std::vector<std::string> words = shell_words(line);
        words.erase(words.begin());
        std::erase(words, "[options]");  // the form of a run, not an example
        // --tour is the run script's own: it runs the tour's game and data folder.
        std::erase(words, "--tour");
        const ParseResult r = parse_run_options(words);
        EXPECT_TRUE(r.outcome == ParseOutcome::run || r.outcome == ParseOutcome::help) << line << ": " << r.error;
        ++examples;
    }
    EXPECT_GE(examples, 5u);
}

// Each option the guide names is one the program has, and each the program has is in --help.
TEST(Readme, TheOptionsItNamesExistAndHelpListsThemAll) {
    const std::string text = readme();
    const std::vector<std::string_view> known = option_names();
    const std::set<std::string_view> names(known.begin(), known.end());
    EXPECT_EQ(names.size(), known.size()) << "an option is listed twice";
    // The options in the guide's code: between backticks on a line, or on a line of a command.
    std::vector<std::string> code;
    const std::regex quoted("`([^`\n]+)`");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), quoted); it != std::sregex_iterator(); ++it)
        code.push_back((*it)[1].str());
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("scripts/")) code.push_back(line);
    const std::regex option_name("(^|[^-a-z0-9])(--[a-z][a-z0-9-]*)");
    std::size_t named = 0;
    for (const std::string& piece : code) {
        for (auto it = std::sregex_iterator(piece.begin(), piece.end(), option_name); it != std::sregex_iterator();
             ++it) {
            const std::string name = (*it)[2].str();
            // The scripts' own options, and help.
            if (name == "--tour" || name == "--clang" || name == "--smoke" || name == "--long" || name == "--help") continue;
            EXPECT_TRUE(names.count(name)) << name;
            ++named;
        }
    }
    EXPECT_GE(named, 20u);
    const std::string usage(usage_text());
    for (const std::string_view name : known) {
        const std::string shown = std::string(name);
        EXPECT_TRUE(std::regex_search(usage, std::regex("(^|[ (])" + shown + "([ =,)]|$)", std::regex::multiline)))
            << name << " is not in --help";
    }
    EXPECT_EQ(usage.find("web:"), std::string::npos);
}

// The guide's list of what a normal run prints: the line starts its items give.
std::vector<std::string> listed_line_starts() {
    const std::string text = readme();
    const std::size_t from = text.find("## What a run prints");
    EXPECT_NE(from, std::string::npos);
    const std::size_t to = text.find("\n## ", from + 1);
    std::istringstream lines(text.substr(from, to - from));
    std::vector<std::string> starts;
    const std::regex quoted("`([^`]+)`");
    // A start ends where the line's own words begin: "...", or a word in capitals (DIR, FILE).
    const std::regex own("\\.\\.\\.|\\b[A-Z]{2,}\\b");
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("- `")) continue;
        // The item's texts in backticks come before its first explaining words, after ": ".
        const std::size_t explained = line.find("`: ");
        const std::string texts = explained == std::string::npos ? line : line.substr(0, explained + 1);
        for (auto it = std::sregex_iterator(texts.begin(), texts.end(), quoted); it != std::sregex_iterator(); ++it) {
            const std::string shown = (*it)[1].str();
            std::smatch cut;
            starts.push_back(std::regex_search(shown, cut, own) ? shown.substr(0, cut.position(0)) : shown);
        }
    }
    return starts;
}

using ReadmeRun = SampleGameRun;

TEST_F(ReadmeRun, ANormalRunPrintsOnlyTheLinesTheGuideLists) {
    kit::SampleGameDesc desc = kit::sample_game();
    kit::add_sample_opening(desc);
    std::string error;
    ASSERT_TRUE(kit::write_game_files(game_dir, kit::game_files(desc), error)) << error;
    const std::vector<std::string> starts = listed_line_starts();
    ASSERT_GE(starts.size(), 8u);
    const RunOutput r = run({"--game", game_dir, "--config", (folder.path() / "voren.cfg").string(), "--saves",
                             (folder.path() / "saves").string(), "--screenshot", (folder.path() / "s.png").string(),
                             "--frames", "30"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::istringstream lines(r.err);
    std::set<std::string> seen;
    for (std::string line; std::getline(lines, line);) {
        bool listed = false;
        for (const std::string& start : starts)
            if (line.starts_with(start)) {
                listed = true;
                seen.insert(start);
            }
        EXPECT_TRUE(listed) << "not in the guide's list: " << line;
    }
    for (const char* start : {"game copy: ", "game data loaded from ", "data files: ", "screenshot: "})
        EXPECT_TRUE(seen.count(start)) << start << "\n" << r.err;
}

}  // namespace
}  // namespace vr
