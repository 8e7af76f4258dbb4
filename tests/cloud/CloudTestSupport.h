#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/ZepError.h"
#include "platform/HttpClient.h"
#include "support/ProcessFixture.h"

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

// An interactive process (as ProcessFixture sets it up) with the cloud
// settings of a test user; message boxes are recorded, cloud requests go to
// `http` unless a test points them elsewhere.
struct CloudFixture : ProcessFixture, ::testing::Test {
    CloudFixture() : ProcessFixture(DateTime::fromParts(2024, 3, 20, 10, 15, 0)) {
        pw.gMsgBoxHandler.Presenter(&boxes);
        pw.httpClient = &http;
        pw.gCsvExpUrl = "https://portal-test.localhost";
        pw.gCsvExpUser = "op.one@plant.example";
        pw.gCsvExpPwd = "s3cret pass_1";
        pw.gCsvExpPlantId = "7f1c";
    }

    TempDir files;
    BoxRecorder boxes;
    FakeHttpClient http;
};
