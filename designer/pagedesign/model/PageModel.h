#pragma once

// Makes the page model's classes (CPageProject, CPage, CPageElement) known
// to the design-document converter, so that documents can name them. Run
// once at start-up, before the first document is read; again changes
// nothing.
void RegisterPageModel();
