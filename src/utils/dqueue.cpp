// dqueue
