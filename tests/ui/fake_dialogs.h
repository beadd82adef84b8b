#pragma once
// Scripted dialogs: answers queued by the test, every box recorded.
#include <QStringList>
#include <deque>
#include <vector>

#include "ui/dialogs.h"

namespace plenvor::test {

struct DialogLog {
    std::vector<FlowMessage> boxes;
    struct Request {
        QString kind;  // "open" (several files), "open1" (one file) or "save"
        QString title, filter, proposed, suffix;
    };
    std::vector<Request> requests;
    std::deque<QStringList> open_answers;  // empty list: cancelled
    std::deque<QString> save_answers;      // empty: cancelled
    std::vector<FlowMessage> questions;    // every ask(), in order
    std::deque<bool> ask_answers;          // none left: cancelled
    struct Choice {
        FlowMessage msg;
        QStringList choices;
    };
    std::vector<Choice> choices;     // every choose(), in order
    std::deque<int> choose_answers;  // none left: the box closed (-1)
};

class FakeDialogs final : public Dialogs {
  public:
    explicit FakeDialogs(DialogLog& log) : log_(log) {}

    void message(const FlowMessage& msg) override {
        if (msg.shown()) log_.boxes.push_back(msg);
    }
    bool ask(const FlowMessage& msg, const QString&) override {
        log_.questions.push_back(msg);
        if (log_.ask_answers.empty()) return false;
        const bool a = log_.ask_answers.front();
        log_.ask_answers.pop_front();
        return a;
    }
    int choose(const FlowMessage& msg, const QStringList& choices) override {
        log_.choices.push_back({msg, choices});
        if (log_.choose_answers.empty()) return -1;
        const int a = log_.choose_answers.front();
        log_.choose_answers.pop_front();
        return a;
    }
    QStringList open_files(const QString& title, const QString& filter) override {
        log_.requests.push_back({"open", title, filter, {}, {}});
        if (log_.open_answers.empty()) return {};
        QStringList a = log_.open_answers.front();
        log_.open_answers.pop_front();
        return a;
    }
    QString open_file(const QString& title, const QString& filter) override {
        log_.requests.push_back({"open1", title, filter, {}, {}});
        if (log_.open_answers.empty()) return {};
        const QStringList a = log_.open_answers.front();
        log_.open_answers.pop_front();
        return a.value(0);
    }
    QString save_file(const QString& title, const QString& filter, const QString& proposed,
                      const QString& suffix) override {
        log_.requests.push_back({"save", title, filter, proposed, suffix});
        if (log_.save_answers.empty()) return {};
        QString a = log_.save_answers.front();
        log_.save_answers.pop_front();
        return a;
    }

  private:
    DialogLog& log_;
};

}  // namespace plenvor::test
