#pragma once

// Who this program is: shown in the log header, captions and message titles.
namespace ProgramIdentity {
constexpr const char* ProjectTitle = "Korvan_Velm_X27350_Interface";
constexpr const char* Description = "Korvan Velm Direct Server-Side Interface to Custom X27350 SCADA CSV";
constexpr const char* BuildIdentifier = "I20220502";
constexpr const char* ProductNumber = "27350";
constexpr const char* Designation = "X27350";
constexpr const char* ExecutableName = "x27350";
constexpr int Major = 8;
constexpr int Minor = 0;
constexpr int Revision = 3;
constexpr const char* VersionText = "8.0.3";
constexpr const char* LegalNotice = "Copyright (C) Korvan. All rights reserved.";
// The maker's web site, for the Support menu, the About window and the
// documentation address in the configuration file.
constexpr const char* MakerSite = "https://www.korvan.example";
// Pages of the site (path and query, after MakerSite): the release notes and
// the product's updates (Support menu), the configuration file's article.
constexpr const char* ReleaseNotesPage = "/kb/article?id=12936";
constexpr const char* UpdatesPage = "/support/product?id=27350";  // the product number
constexpr const char* ConfigurationArticlePage = "/kb/article?id=10770";
// Where the help pages are: compiled into the interactive program.
constexpr const char* HelpPages = ":/help";
}  // namespace ProgramIdentity
