// The main window's test fixture: a fresh program state (settings in a temporary
// file, temporary folder, and the window with its document) per test, a
// recording reporter, sculpt maps written by the test, and helpers that answer
// modal dialogs and wait for the idle pass.
#pragma once

#include "app/uCentreView.h"
#include "app/uMainActions.h"
#include "app/uMainFrm.h"
#include "core/uScReport.h"
#include "core/uSettings.h"
#include "project/uScObjects.h"
#include "project/uTextureCache.h"
#include "sculptfiles/uScFileIO.h"
#include "sculptfiles/uScFileName.h"
#include "sculptfiles/uScPrimitives.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TRecordingReporter final : public TScReporter {
public:
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    void ShowWarnings(const std::string& text) override { Warnings.push_back(text); }
    void Beep() override { ++Beeps; }
    std::vector<std::string> Messages;
    std::vector<std::string> Warnings;
    int Beeps = 0;
};

// Runs answer on the next modal dialog of type T once it is open (polled from the
// event loop, so the code that opens it may block in exec()).
template <class T>
void WhenModal(std::function<void(T*)> answer)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            answer(dialog);
        }
    });
    timer->start();
}

// Answers the next file dialog with the filter and the path typed.
inline void AnswerFileDialog(const QString& filter, const QString& path)
{
    WhenModal<QFileDialog>([filter, path](QFileDialog* d) {
        if (!filter.isEmpty())
            d->selectNameFilter(filter);
        // Typed into the name field, as a user does (selectFile may keep a
        // preselected name when the filter changes).
        if (auto* field = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            field->setText(path);
        else
            d->selectFile(path);
        static_cast<QDialog*>(d)->accept(); // the override is not public
    });
}

inline void AnswerMessageBox(QMessageBox::StandardButton button)
{
    WhenModal<QMessageBox>([button](QMessageBox* box) { box->button(button)->click(); });
}

class MainFrmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Settings = TSettings{};
        SetSettingsFile(Path("ORIVEN1.ini").toStdString());
        CreateTempFolder();
    }
    void TearDown() override
    {
        Frm.reset();
        SetReporter(nullptr);
        ForgetTextureCaches();
        RemoveTempFolder();
        SetSettingsFile("");
    }

    QString Path(const QString& name) const { return Dir.filePath(name); }

    // A sculpt map of the named primitive shape as a TGA file in the test folder.
    QString WriteSculptMap(const QString& name, const std::string& size = "8x8")
    {
        TStitchType type = stSphere;
        TADbl3D grid;
        MakePrimitive(size, type, grid);
        return QString::fromStdString(
            SaveSculptImage(Path(name).toStdString(), grid, kDefaultTgaSize, false));
    }

    // Creates and shows the window with the command line's files, with the
    // recording reporter in place of message boxes.
    TMainFrm& Start(const QStringList& files = {})
    {
        Frm = std::make_unique<TMainFrm>(files);
        SetReporter(&Report);
        Frm->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Frm.get()));
        Frm->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Frm.get()));
        WaitIdle();
        return *Frm;
    }

    // Until the idle passes have done all their work.
    void WaitIdle()
    {
        TScDocument& doc = Frm->Doc();
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return !doc.ChangePending() && doc.PendingPreview() == TPreviewUpdate::None &&
                !doc.Busy();
        }));
    }

    // What the tests did to the model behind the document's back, as a command
    // that changes what a file holds: one undo step.
    void MarkStep()
    {
        Frm->Doc().Run({QString(), [] { return true; }, TPreviewUpdate::None, chAll});
    }

    QAction* Act(const char* name) const
    {
        QAction* a = Frm->Actions().Action(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }

    TScObjects& Project() const { return Frm->Doc().Project(); }

    QTemporaryDir Dir;
    TRecordingReporter Report;
    std::unique_ptr<TMainFrm> Frm;
};
