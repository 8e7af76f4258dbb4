#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/ZepError.h"
#include "foundation/ConfigurationKeys.h"
#include "foundation/ProcessWide.h"
#include "platform/HttpClient.h"
#include "support/TestSupport.h"

// An HTTP client that keeps every request and plays queued answers back.
class FakeHttpClient : public IHttpClient {
public:
    HttpExchangeResponse Exchange(const HttpExchangeRequest& request) override {
        requests.push_back(request);
        if (answers.empty()) throw ZepError(7, "Failed to connect: nothing queued");
        auto next = answers.front();
        answers.pop_front();
        if (auto* failure = std::get_if<ZepError>(&next)) throw *failure;
        return std::get<HttpExchangeResponse>(next);
    }
    void Answer(int status, const std::string& body, const std::string& statusText = "") {
        answers.push_back(HttpExchangeResponse{status, statusText, body});
    }
    void Fail(long number, const std::string& description) { answers.push_back(ZepError(number, description)); }

    std::vector<HttpExchangeRequest> requests;
    std::deque<std::variant<HttpExchangeResponse, ZepError>> answers;
};

struct ShownBox {
    std::string prompt;
    int style = 0;
    std::optional<std::string> title;
};

// The boxes an operator would have seen.
struct BoxRecorder : IMessageBoxPresenter {
    int Show(const std::string& prompt, int style, const std::optional<std::string>& title,
             const std::optional<std::string>&, const std::optional<long>&) override {
        boxes.push_back({prompt, style, title});
        return MsgBox::DefaultAnswer(style);
    }
    std::vector<std::string> Prompts() const {
        std::vector<std::string> p;
        for (const auto& b : boxes) p.push_back(b.prompt);
        return p;
    }
    std::vector<ShownBox> boxes;
};

struct ActivityLines : IActivitySink {
    void AddActivity(const std::string& text, int level) override {
        lines.push_back(text);
        levels.push_back(level);
    }
    std::vector<std::string> lines;
    std::vector<int> levels;
};

// An interactive process with the cloud settings of a test user; cloud
// requests go to `http` unless a test points them elsewhere.
struct CloudFixture : ::testing::Test {
    CloudFixture() : pw(clock) {
        DefineAllKeys(pw.gConfiguration, clock.Now());
        pw.gLog.LogPath(logDir.path());
        pw.gLog.Enabled(true);
        pw.gLog.Verbosity(9);
        pw.gMsgBoxHandler.LogHandler(&pw.gLog);
        pw.gMsgBoxHandler.Presenter(&boxes);
        pw.activitySink = &activity;
        pw.httpClient = &http;
        pw.gCsvExpUrl = "https://portal-test.localhost";
        pw.gCsvExpUser = "op.one@plant.example";
        pw.gCsvExpPwd = "s3cret pass_1";
        pw.gCsvExpPlantId = "7f1c";
    }
    std::string Log() const { return pw.gLog.CurrentFile().empty() ? std::string() : ReadText(pw.gLog.CurrentFile()); }

    FakeClock clock{DateTime::fromParts(2024, 3, 20, 10, 15, 0)};
    TempDir logDir;
    TempDir files;
    BoxRecorder boxes;
    ActivityLines activity;
    FakeHttpClient http;
    ProcessWide pw;
};
