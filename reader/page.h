#pragma once
// The page stage: takes the words of a page, each with the separator in
// front of it and its box, and passes the page on to the text sink; the
// lines and the form feed that end a page are its own.
#include <string_view>

#include "reader/sink.h"
#include "reader/geometry.h"

enum class Separator { none, space, newline };

class PageStage {
 public:
  explicit PageStage(TextSink& sink) : sink_(sink) {}

  void Add(Separator separator, std::string_view text, const Placed& box);
  // Ends the page's last line and the page.
  void EndPage();
  // Ends the last line at the end of the stream: text painted after the
  // last page break still belongs to the document, but no page ended.
  void EndText();

 private:
  TextSink& sink_;
  bool pageHasWords_ = false;
};
