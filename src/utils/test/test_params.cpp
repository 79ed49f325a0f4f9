// tests: params
