// The fixture of the command-line tests: runs of the real oriven-cli program in a
// temporary folder with its own settings file.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

struct TRun {
    int Code = -1;
    bool Crashed = false;
    std::string Out;
    std::string Err;
};

// Runs the program with args in folder dir. Unless bare, every run reads the
// settings file of the test's folder, never the user's.
inline TRun Cli(const QTemporaryDir& dir, QStringList args, bool bare = false)
{
    if (!bare)
        args = QStringList{"--settings", dir.filePath("settings.ini")} + args;
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(QString::fromUtf8(ORIVEN_CLI_PATH), args);
    TRun r;
    if (!p.waitForStarted(30000) || !p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        r.Crashed = true;
        return r;
    }
    r.Crashed = p.exitStatus() != QProcess::NormalExit;
    r.Code = p.exitCode();
    r.Out = p.readAllStandardOutput().toStdString();
    r.Err = p.readAllStandardError().toStdString();
    return r;
}

class CliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        WriteSettings("");
    }

    void WriteSettings(const QByteArray& text) const { WriteFile("settings.ini", text); }

    void WriteFile(const QString& name, const QByteArray& bytes) const
    {
        QFile f(Dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    QByteArray ReadFile(const QString& name) const
    {
        QFile f(Dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    bool Exists(const QString& name) const { return QFileInfo::exists(Dir.filePath(name)); }
    QString Path(const QString& name) const { return Dir.filePath(name); }

    TRun Run(const QStringList& args) const { return Cli(Dir, args); }

    // Runs a command that must succeed and returns its standard output.
    std::string Ok(const QStringList& args) const
    {
        const TRun r = Run(args);
        EXPECT_FALSE(r.Crashed);
        EXPECT_EQ(r.Code, 0) << args.join(' ').toStdString() << "\n" << r.Err;
        return r.Out;
    }

    // The JSON entries info --json prints for files.
    QJsonArray InfoJson(const QStringList& files) const
    {
        const std::string out = Ok(QStringList{"info", "--json"} + files);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << out;
        EXPECT_TRUE(doc.isArray());
        return doc.array();
    }

    QTemporaryDir Dir;
};
