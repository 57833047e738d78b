// The side panel tests' fixture: a project of its own whose objects the test
// flags as it needs, and widgets shown on the test display.
#pragma once

#include "project/uScObjects.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>

struct TObjectFlags {
    bool Visible = true;
    bool Locked = false;
    bool PointEdit = false;
    bool Selected = false;
};

class Panels : public ::testing::Test {
protected:
    TScObject& Add(const std::string& name, const TObjectFlags& flags = {})
    {
        TScObject* obj = FProject.AddObject(name, "8x8", nullptr, stPlane);
        EXPECT_NE(obj, nullptr);
        obj->Visible = flags.Visible;
        obj->Locked = flags.Locked;
        obj->PointEdit = flags.PointEdit;
        obj->Selected = flags.Selected;
        FProject.UpdateSelection();
        return *obj;
    }

    static void Show(QWidget& w, int width, int height)
    {
        w.resize(width, height);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }

    TScPrims FPrims;
    TScObjects FProject{FPrims, false};
};
