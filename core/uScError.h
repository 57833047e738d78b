// The one error type readers and writers raise; its message is what the user sees.
#pragma once

#include <stdexcept>
#include <string>

class TScError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
