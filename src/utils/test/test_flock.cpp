// tests: flock
