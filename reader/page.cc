// The page stage, which for now passes each word straight on.
#include "reader/page.h"

void PageStage::Add(Separator separator, std::string_view text, const Placed&) {
  if (separator != Separator::none) sink_.Put(separator == Separator::space ? ' ' : '\n');
  sink_.Write(text);
  pageHasWords_ = true;
}

void PageStage::EndText() {
  if (pageHasWords_) sink_.Put('\n');
}

void PageStage::EndPage() {
  EndText();
  sink_.Write("\f\n");
  pageHasWords_ = false;
}
