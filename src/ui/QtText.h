#pragma once

#include <QString>
#include <string>

// The settings and the core speak std::string (UTF-8); the controls QString.
inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }

// A check box or option as the settings hold it.
inline const char* YesNo(bool on) { return on ? "YES" : "NO"; }
inline const char* TrueFalse(bool on) { return on ? "TRUE" : "FALSE"; }
