// Coordinate-only parse of a GPX file with pugixml (a DOM parser, among the fastest), the
// floor that vexa-cli gpx-info is measured against in bench/measure_cli.sh.
#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: pugixml_coords FILE.gpx\n", stderr);
        return 2;
    }
    pugi::xml_document doc;
    const pugi::xml_parse_result result = doc.load_file(argv[1]);
    if (!result) {
        std::fprintf(stderr, "%s\n", result.description());
        return 1;
    }
    std::vector<double> coords;
    std::vector<pugi::xml_node> stack{doc.document_element()};
    while (!stack.empty()) {
        const pugi::xml_node node = stack.back();
        stack.pop_back();
        if (std::strcmp(node.name(), "trkpt") == 0) {
            coords.push_back(std::strtod(node.attribute("lat").value(), nullptr));
            coords.push_back(std::strtod(node.attribute("lon").value(), nullptr));
            continue;
        }
        for (pugi::xml_node child = node.last_child(); child; child = child.previous_sibling())
            if (child.type() == pugi::node_element) stack.push_back(child);
    }
    std::printf("%zu points\n", coords.size() / 2);
    return 0;
}
