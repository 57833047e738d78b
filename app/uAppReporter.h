// The editor's reporting interface: the model's messages as message boxes, its
// save warnings in one warning box, and the system beep.
#pragma once
#include "core/uScReport.h"

class QWidget;

class TAppReporter final : public TScReporter {
public:
    // Boxes open over parent (may be null).
    explicit TAppReporter(QWidget* parent = nullptr) : FParent(parent) { }
    void SetParent(QWidget* parent) { FParent = parent; }
    void ShowMessage(const std::string& text) override;
    void ShowWarnings(const std::string& text) override;
    void Beep() override;

private:
    QWidget* FParent;
};
