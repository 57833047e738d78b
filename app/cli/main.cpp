// oriven-cli entry point: a QCoreApplication (the tool needs no display; the
// TSUCHI view draws into a QImage without one) and the command line.
#include "app/cli/uCliCommands.h"

#include <QCoreApplication>
#include <QStringList>

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Arguments as Qt decodes them from the local 8-bit encoding, kept as UTF-8
    // like every path the libraries take.
    const QStringList arguments = QCoreApplication::arguments();
    std::vector<std::string> args;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        args.push_back(arguments[i].toStdString());
    return RunCli(args);
}
