/*
 * Dumps a configuration as an XML document and builds one from such a document. write() collects
 * and sorts the parameters, then prints an element for each, with its attributes, its values by
 * priority and, for an enumeration, its options. read() empties the target, parses the document
 * and creates a parameter per accepted element, then sets the values listed in it. The two halves
 * share the element and attribute names, so a change to one of these has to be made in both.
 */
#include "lib2/plat/XmlConfig.h"
#include "lib2/plat/XmlNode.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/Messages.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <strings.h>
#include <vector>

namespace {

  const char header[] =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE config [\n"
    "  <!-- the root 'config' can have any number of the                  -->\n"
    "  <!-- following elements: 'bool', 'enum', 'int', and 'string'       -->\n"
    "  <!ELEMENT config (bool?,enum?,int?,string?,binary?)>\n"
    "\n"
    "  <!-- 'value' is an element and requires attributes 'data' and      -->\n"
    "  <!-- 'priority'                                                    -->\n"
    "  <!ELEMENT value (#PCDATA)>\n"
    "  <!ATTLIST value data CDATA #REQUIRED>\n"
    "  <!ATTLIST value priority CDATA #REQUIRED>\n"
    "\n"
    "  <!-- 'bool' is an element and requires attributes 'name',          -->\n"
    "  <!-- 'description' and at least one 'value' element.               -->\n"
    "  <!ELEMENT bool (value+)>\n"
    "  <!ATTLIST bool name CDATA #REQUIRED>\n"
    "  <!ATTLIST bool description CDATA #REQUIRED>\n"
    "  <!ATTLIST bool advanced CDATA \"false\">\n"
    "\n"
    "  <!-- 'enum' is an element and requires attributes 'name',          -->\n"
    "  <!-- 'description' and at least one 'option' & one 'value' element -->\n"
    "  <!ELEMENT enum (opt+,value+)>\n"
    "  <!ATTLIST enum name CDATA #REQUIRED>\n"
    "  <!ATTLIST enum description CDATA #REQUIRED>\n"
    "  <!ATTLIST enum advanced CDATA \"false\">\n"
    "  <!-- 'opt' is an element and requires attribute 'data'           -->\n"
    "  <!ELEMENT opt (#PCDATA)>\n"
    "  <!ATTLIST opt data CDATA #REQUIRED>\n"
    "\n"
    "  <!-- 'int' is an element and requires attributes 'name',           -->\n"
    "  <!-- 'description', optional attributes 'min' and 'max', and at    -->\n"
    "  <!-- least one 'value' element.                                    -->\n"
    "  <!ELEMENT int (value+)>\n"
    "  <!ATTLIST int name CDATA #REQUIRED>\n"
    "  <!ATTLIST int description CDATA #REQUIRED>\n"
    "  <!ATTLIST int advanced CDATA \"false\">\n"
    "  <!ATTLIST int min CDATA #IMPLIED>\n"
    "  <!ATTLIST int max CDATA #IMPLIED>\n"
    "\n"
    "  <!-- 'string' is an element and requires attributes 'name',        -->\n"
    "  <!-- 'description' and at least one 'value' element.               -->\n"
    "  <!ELEMENT string (value+)>\n"
    "  <!ATTLIST string name CDATA #REQUIRED>\n"
    "  <!ATTLIST string description CDATA #REQUIRED>\n"
    "  <!ATTLIST string advanced CDATA \"false\">\n"
    "]>\n";

  // The results are the element names that read() compares with, so both must change together. A
  // parameter that passes none of the tests is written as a string.
  const char* typeName(const plat::ConfigParameter* p) {
    if (p->isBool()) return "bool";
    if (p->isEnum()) return "enum";
    if (p->isInt()) return "int";
    if (p->isBinary()) return "binary";
    return "string";
  }

  plat::Exception incompatible() {
    return plat::Exception("Incompatible XML config");
  }

  // A decimal attribute read as strtol does, kept within int; missing text
  // gives the default.
  int decimalAttribute(const char* text, int defaultValue) {
    if (!text) return defaultValue;
    // Text after the digits is ignored and text without digits gives 0: "12abc" is 12, "abc" is 0,
    // and "99999999999" ends up as INT_MAX.
    long v = strtol(text, nullptr, 10);
    return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : int(v);
  }

}

namespace plat {

  String XmlConfig::write(const Configuration* conf, bool useKeys) {
    std::vector<ConfigParameter*> params;
    Configuration::Iterator it(conf, true);
    while (ConfigParameter* p = it.next())
      if (p->getName()[0] != '_') params.push_back(p);
    // Names that differ just in case compare equal, and the stable sort leaves them in the order
    // the iterator gave.
    std::stable_sort(params.begin(), params.end(), [](ConfigParameter* a, ConfigParameter* b) {
      return strcasecmp(a->getName(), b->getName()) < 0;
    });

    // The escaped name and description go into the same appendFormat call, so each has its own
    // buffer. Values and options are printed one at a time and can share valueText.
    xml::EscapeBuffer nameText, descText, valueText;
    DString out(4096);
    out.appendFormat("%s\n<config>\n", header);
    for (ConfigParameter* p : params) {
      const char* type = typeName(p);
      // A parameter without a key falls back to its description text even when keys are asked for.
      bool withKey = useKeys && p->getDescriptionKey();
      out.appendFormat("<%-6s name=\"%s\"\n        %s=\"%s\"\n        advanced=\"%s\"", type,
                       nameText.escape(p->getName()), withKey ? "locDesc" : "description",
                       descText.escape(withKey ? p->getDescriptionKey() : p->getDescription()),
                       p->isAdvanced() ? "true" : "false");
      if (const IntParameter* ip = p->isInt() ? dynamic_cast<const IntParameter*>(p) : nullptr)
        out.appendFormat("        min=\"%i\"\n        max=\"%i\"", ip->getMinimum(), ip->getMaximum());
      out.append(">\n");
      for (const auto& value : p->getValues()) {
        String shown = p->shownText(value.second);
        out.appendFormat("    <value data=\"%s\" priority=\"%i\"/>\n",
                         valueText.escape(shown), value.first);
      }
      // The name list ends with a null pointer, and the list itself may be null, in which case no
      // options are written.
      if (const EnumParameter* ep = p->isEnum() ? dynamic_cast<const EnumParameter*>(p) : nullptr) {
        for (const char* const* name = ep->getNames(); name && *name; name++)
          out.appendFormat("    <opt data=\"%s\"/>\n", valueText.escape(*name));
      }
      out.appendFormat("</%s>\n", type);
    }
    out.append("</config>\n");
    return out.release();
  }

  void XmlConfig::read(Configuration* conf, const char* document, Filter* filter) {
    // The parameters go before the document is parsed, so one that fails to parse leaves conf
    // empty. removeAll() also runs under the previous ownership setting; the new one is for the
    // parameters created below.
    conf->removeAll();
    conf->setOwnsParams(true);

    xml::ParseResult result;
    xml::Node config = xml::Node::parse(document, "config", &result);
    if (result.code != xml::CodeNone)
      throw ExceptionFmt("XML error %i:%i %s", result.line, result.column,
                         xml::errorText(result.code));

    for (int i = 0; i < config.childCount(); i++) {
      xml::Node element = config.child(i);
      const char* name = element.attribute("name");
      const char* description = element.attribute("description");
      const char* descKey = element.attribute("locDesc");
      if (descKey)
        PLAT_TEXT(descKey);  // reports a key missing from the catalogue
      const char* advancedText = element.attribute("advanced");
      // A missing attribute, or text other than "true" in whatever case, means not advanced.
      bool advanced = advancedText && strcasecmp(advancedText, "true") == 0;
      // This check precedes the filter, so an element without a name, description or value fails
      // the whole read even if the filter would have refused it. The type is looked at after the
      // filter, which can therefore pass over elements of an unknown type.
      if (!name || (!description && !descKey) || element.countChildren("value") == 0)
        throw incompatible();

      const char* type = element.name();
      if (filter && !filter->accept(name, description ? description : descKey, type, advanced))
        continue;

      // When an element carries both a key and a description, the key is used here, although the
      // filter was shown the description.
      Description desc = descKey ? Description(TextKey(descKey)) : Description(description);
      ConfigParameter* p;
      std::vector<const char*> names;  // the enumeration's, until ownStrings
      // The starting values given to the constructors are placeholders: the check above has made
      // sure that at least one value element follows to set the parameter.
      if (strcasecmp(type, "string") == 0) {
        p = new StringParameter(name, desc, "", advanced, conf);
      } else if (strcasecmp(type, "bool") == 0) {
        p = new BoolParameter(name, desc, false, advanced, conf);
      } else if (strcasecmp(type, "int") == 0) {
        // A missing bound becomes the limit of int, so an element without min and max accepts the
        // full range.
        p = new IntParameter(name, desc, 0, advanced, conf,
                             decimalAttribute(element.attribute("min"), INT_MIN),
                             decimalAttribute(element.attribute("max"), INT_MAX));
      } else if (strcasecmp(type, "enum") == 0) {
        int index = 0;
        while (true) {
          // childByName() moves index past the child it found, so each call goes on from there,
          // and an empty node ends the search.
          xml::Node opt = element.childByName("opt", &index);
          if (opt.isEmpty()) break;
          const char* data = opt.attribute("data");
          if (!data) throw incompatible();
          names.push_back(data);
        }
        // An enumeration needs a name for every value it can hold.
        if (names.empty()) throw incompatible();
        // The constructor takes a bare pointer without a count, so a null has to close the list,
        // as in the lists write() walks.
        names.push_back(nullptr);
        p = new EnumParameter(name, desc, "", names.data(), advanced, conf);
      } else if (strcasecmp(type, "binary") == 0) {
        p = new BinaryParameter(name, desc, 0, nullptr, conf, advanced);
      } else {
        throw incompatible();
      }
      // The texts belong to the document, which goes when reading ends.
      p->ownStrings();

      // Counts afresh from the first child, because the option search above used an index of its
      // own.
      int index = 0;
      while (true) {
        xml::Node value = element.childByName("value", &index);
        if (value.isEmpty()) break;
        const char* data = value.attribute("data");
        const char* priority = value.attribute("priority");
        // Values set before a faulty one stay set, since each is applied as soon as it is read.
        if (!data || !priority) throw incompatible();
        // Values are applied in document order, each at its own priority, which is how several
        // value elements can describe one parameter. A priority without digits counts as 0.
        p->setParam(data, decimalAttribute(priority, 0));
      }
    }
  }

}
