#pragma once
// A registered record as an XML element, read and written from its one registration, so the
// fields, their limits and their place in the file are stated once.
//
// A field's registered name says where it lives, as a path from the record's element in the
// manner of XPath: "@level" an attribute, "text()" the element's text, "Player" a child element
// (a vector as attributes x, y, z; a record as its fields), "Upgrades/Upgrade" the repeated
// elements of a list of records inside a child element, "Money/@value" an attribute of a child.
// A list of whole numbers is one attribute of numbers separated by spaces.
//
// Reading is strict: a document is turned into the registry's own form and read by the registry,
// which checks every type and declared limit; an element or attribute that no field names, one
// given twice, a number that does not parse and a missing required field are all refused, with
// where they were.

#include <string>

#include <pugixml.hpp>

namespace Engine {
struct TypeInfo;
}

namespace Orvane::Save {

// Writes the fields of `record` (of `type`) into `element`.
void WriteRecordXml(const Engine::TypeInfo& type, const void* record, pugi::xml_node element);

// Reads `element` into `record`; false with the first reasons (separated by "; ") when it does
// not fit.
bool ReadRecordXml(const Engine::TypeInfo& type, void* record, pugi::xml_node element,
                   std::string& error);

}  // namespace Orvane::Save
