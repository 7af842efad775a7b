// The project-file reader against an independent XML parser (expat).
//
// The oracle's items are derived here from expat's events by the item model
// that the reader's header documents, without any of the reader's code:
// an element is reported when its first child element starts or, without
// one, at its end, with the text read up to there; an element other than
// the root that held child elements is reported again at its end, with the
// text after its last child; a text whose characters were all literal
// blanks (space, TAB, line break outside CDATA, not from a reference) is an
// empty value. Whether a character came from a reference is read from the
// bytes expat says the event covers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace xmloracle {

struct Item {
    std::u16string name, path, value;
    bool operator==(const Item &) const = default;
};

struct Reading {
    bool accepted = false;
    int code = 0;        // the reader's result code; expat's error code for the oracle (0: a fault
                         // expat lets pass)
    int line = 0;        // where reading stopped (a refusal) or the last line (accepted)
    long errorByte = -1; // the oracle's error offset
    std::vector<Item> items;
    int expect = 0;              // the oracle: the reader's code for this refusal, when only one fits
                                 // (-1: too deep or a name too long)
    bool substituted = false;    // the oracle read constructs the reader takes beyond XML
    bool undecided = false;      // the oracle could not judge the document (too many such
                                 // constructs); Compare takes it as agreement
    bool documentType = false;   // the oracle met a document type declaration
    int depth = 0;               // deepest nesting the oracle met
    size_t longestName = 0;      // longest element name the oracle met, in UTF-16 units
    std::string problem;         // the reader contradicted itself (Validate against Next)
};

// expat's reading of UTF-16LE bytes with a byte order mark.
Reading ReadWithOracle(const std::string &Bytes);
// The reader's: Open, Validate, then every item from a Rewind; a refused
// document is read item by item too, which must end in the same refusal.
Reading ReadWithReader(const std::string &Bytes);

enum class Verdict { Agree, Extension, Disagree };
// Whether the reader gives what a conforming parser gives for Bytes: the
// same items and last line for a well-formed document, a refusal on the same
// line for one that is not. Names are judged by the current edition of XML
// (expat uses the first edition's tables). Where expat is known to go astray
// the rule of XML stands instead: a surrogate without its partner (but for
// a high one the data ends in, which cuts the document), U+FFFE and
// U+FFFF are refused, and so is a version other than "1." and digits; the
// declaration is judged part by part as it is read (expat checks all its
// characters first); a quote outside the root element is at fault where it
// stands (expat reads on to a closing quote); a document's last CR ends a
// line though expat leaves it uncounted. A document
// type declaration, and nesting or names beyond the reader's bounds, are
// refused where they start. Extension: the documents agree once the
// constructs the reader takes beyond XML were read as what the reader reads
// (an element name starting with a digit; in text, a control character, a
// lone surrogate from U+DC80 to U+DCFF, and a reference to a character XML
// refuses); elsewhere such a construct is refused. Why tells the difference.
Verdict Compare(const std::string &Bytes, std::string *Why = nullptr);

// What keeps Bytes, a document the program wrote, from being read by XML
// tools as the program reads it, empty when nothing: the oracle must read it
// as the reader does, and accept it, but for what the README says the
// program writes beyond XML. That is, in text only: a reference to a
// character XML cannot hold ("&#1;", "&#65535;", a lone surrogate) and a
// lone surrogate from U+DC80 to U+DCFF as it stands (a byte of a file name
// that is not UTF-8); and, of names, only the keypad's element of a digit
// key set to "No function" ("<0>Disabled</0>" in
// /CALYRA_PROJECT/Settings/Keyboard). Anything else XML refuses (a control
// character as it stands, another name beginning with a digit, any
// construct of these elsewhere) is named.
std::string WrittenDocumentFault(const std::string &Bytes);

// Changes made to documents: Good ones keep a document well-formed when it
// was (comments, processing instructions, attributes, quotes and ">" in
// text, references, empty elements, whitespace and line breaks, nesting,
// CDATA); Bad ones mostly break it. Random gives numbers below its argument.
using Random = std::function<uint32_t(uint32_t)>;
void MutateGood(std::u16string &Text, const Random &R);
void MutateBad(std::u16string &Text, const Random &R);

std::string ToBytes(const std::u16string &Text);     // UTF-16LE with the byte order mark
std::u16string FromBytes(const std::string &Bytes);  // without it

} // namespace xmloracle
