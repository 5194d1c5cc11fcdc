// The quick scanner for readers that go through CititorXml's virtual handlers.
#include "office_intern.h"
#include "office_xml_scaner.h"

bool citesteSimplu(std::string_view xml, CititorXml& cititor) {
  return scaner_xml::ScanerXml<CititorXml>(xml, cititor).ruleaza();
}

bool CititorXml::citesteRapid(std::string_view xml) {
  return citesteSimplu(xml, *this);
}
