#pragma once

#include "ScratchDatabase.h"

// Fills the database with 20 categories and the given number of articles: titles of about 20
// characters, contents of about 200, authors of about 10, a third of each in Chinese.
void FillSampleArticles(ScratchDatabase& db, int articles);

// The texts of one more article, for a command.
CString SampleTitle(int i);
CString SampleBody(int i);
CString SampleAuthor(int i);
