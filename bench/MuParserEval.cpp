// A muParser evaluator with brisko-eval's interface for bench/evalspeed.sh:
// one expression per line of standard input, one result per line.

#include <muParser.h>

#include <cstdio>
#include <iostream>
#include <string>

int main()
{
    std::ios::sync_with_stdio(false);
    mu::Parser parser;
    std::string line;
    int status = 0;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        try {
            parser.SetExpr(line);
            std::printf("%.12g\n", parser.Eval());
        } catch (const mu::Parser::exception_type& e) {
            std::printf("error: %s\n", e.GetMsg().c_str());
            status = 1;
        }
    }
    return status;
}
