// How the model tells the user something (message boxes, the warning box, the
// system beep) without knowing about windows. The application installs an
// implementation with message boxes; tests install one that records.
#pragma once

#include <string>

class TScReporter {
public:
    virtual ~TScReporter() = default;
    virtual void ShowMessage(const std::string& text) = 0;  // an error or information box
    virtual void ShowWarnings(const std::string& text) = 0; // the save-warnings box
    virtual void Beep() = 0;
};

// The installed reporter; without one, messages go to standard error.
TScReporter& Reporter();
// Installs reporter (nullptr restores the standard-error one). Not owned.
void SetReporter(TScReporter* reporter);
