#include "app/uOrivenApp.h"

#include "core/uScReport.h"

#include <exception>
#include <string>

bool DeliverGuarded(const std::function<bool()>& deliver)
{
    std::string text;
    try {
        return deliver();
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
        text = "unknown error";
    }
    // The report itself may fail when memory ran out; the program goes on anyway.
    try {
        Reporter().ShowMessage("The action failed: " + text);
    } catch (...) {
    }
    return false;
}

TOrivenApp::TOrivenApp(int& argc, char** argv) : QApplication(argc, argv)
{
}

bool TOrivenApp::notify(QObject* receiver, QEvent* event)
{
    return DeliverGuarded([&] { return QApplication::notify(receiver, event); });
}
