// The editor's application object. Its event delivery is the last place where
// an exception that escaped a handler can be caught: it is reported and the
// program goes on (commands catch their own in the document's Run first).
#pragma once

#include <QApplication>

#include <functional>

// Runs deliver; an exception that leaves it is shown through the reporter and
// gives false.
bool DeliverGuarded(const std::function<bool()>& deliver);

class TOrivenApp final : public QApplication {
public:
    TOrivenApp(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
